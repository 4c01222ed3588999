// io_ini.h - the rules of a map description read as an INI text file.
//
// The description is read as bytes; nothing is converted or folded.
//
//   [Section]        a header: the name runs from after '[' to the first ']'
//                    (to the end of the line when there is no ']')
//   Key=Value        an entry: the key runs to the first '=', the value from
//                    there to the end of the line; nothing is trimmed
//   # comment        only in the first column
//
// Rules every reader of a description follows (one line reader and one line
// classifier in io_ini.cpp serve them all):
//   - A line ends at LF; a value ends at the first CR or LF, so CRLF and LF
//     files read alike. A last line without a line end ends at end of file.
//   - Only the first INI_LINE_MAX bytes of a line are looked at; the rest of
//     an overlong line is skipped and never read as a line of its own.
//   - A NUL byte ends the line's content, as it would in a C string.
//   - A UTF-8 byte-order mark at the very start of the file is skipped.
//   - Empty lines, comments, and lines with no '=' (blank lines included)
//     answer nothing. Entries before the first header answer nothing.
//   - Section and key are prefix tests, case-sensitive: the wanted section
//     GeoMark1 is matched by GeoMark1, GeoMark10, ...; the wanted key X by X,
//     Xy, "X ". The first matching entry in file order wins, and a wanted
//     section may be matched by several headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_entry.h"
#include "io/file.h"
#include "io/utf8.h"

// The integer answer that means "no usable integer": the file cannot be
// opened, no entry matches, or the value is not a decimal integer. A stored
// value of exactly 850206 cannot be told from a missing one.
inline constexpr std::int32_t INI_NO_VALUE = 850206;

// How many bytes of one line are read.
inline constexpr std::size_t INI_LINE_MAX = 299;

// The largest description that is read (the largest map takes a few MiB).
inline constexpr std::uint64_t INI_FILE_MAX = std::uint64_t{64} << 20;

// Calls visit for every header and entry line of a description held in
// bytes, in file order, as the rules above read them (the lines Ini_Document
// reads), each with its number.
void Ini_For_Each_Line(std::string_view bytes,
                       const std::function<void(const Ini_Text_Line&)>& visit);

// Stores a found value into dst as a CR-terminated text: the first 16 bytes
// (or all, if fewer) are cleared, then the value's bytes and one CR are
// copied; later bytes of dst keep their content. A value that does not fit
// is cut (see Utf8_Fit in utf8.h) so that the CR still fits. Does nothing
// when dst is empty.
void Ini_Store_Text(std::string_view value, std::span<char> dst);

// Parses a decimal integer: an optional '-' and digits only, nothing else (no
// blank, no '+'). Wraps modulo 2^32 like 32-bit two's complement. A lone '-'
// gives 0. Returns INI_NO_VALUE for an empty text, a text starting with CR, or
// any other byte.
inline std::int32_t Ini_Integer(std::string_view text) {
  if (text.empty() || text[0] == '\r') return INI_NO_VALUE;
  const bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::uint32_t value = 0;  // unsigned, so that the wrap is defined
  for (const char c : text) {
    if (c < '0' || c > '9') return INI_NO_VALUE;
    value = value * 10U + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

// True when wanted is a prefix of stored (always for an empty wanted); the
// first bytes tell most names apart before a compare is called.
inline bool Ini_Prefix_Matches(std::string_view stored, std::string_view wanted) {
  return wanted.empty() ||
         (!stored.empty() && stored[0] == wanted[0] && stored.starts_with(wanted));
}

// Copies a CR- or NUL-terminated text (or all of src, if it has neither) into
// the field dst and terminates it with NUL. A text longer than
// dst.size() - 1 bytes is cut (see Utf8_Fit in utf8.h). Does nothing when dst is empty.
void Ini_Copy_Field(std::span<const char> src, std::span<char> dst);
// The same for a text that holds no CR or NUL, as a value the index gives;
// inline, as the loader stores every text through it.
inline void Ini_Fit_Field(std::string_view text, std::span<char> dst) {
  if (dst.empty()) return;
  const std::size_t length =
      text.size() < dst.size() ? text.size() : Utf8_Fit(text, dst.size() - 1);
  std::memcpy(dst.data(), text.data(), length);
  dst[length] = '\0';
}
