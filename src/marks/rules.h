// rules.h - what a map description can hold, in one place.
//
// A description holds each text on one line after "Key=", at most its field
// less one byte, cut before a character that would not fit; an empty text
// ends the marks there, and so does a coordinate of 850206, which stands for
// "no value". Whatever writes a description (the import, the ini export)
// fits its texts with these rules and says each change in these words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ini/io_ini.h"
#include "io/byte_words.h"

// A text as a description holds it.
struct Rules_Text {
  std::string_view text;    // what the description holds
  bool empty = false;       // it was empty: one blank, so that the marks go on
  bool line_break = false;  // it held a line break (CR LF, LF or CR): each one blank
  bool cut = false;         // it was longer than its field less one byte
};

// text fitted into a field of field_size bytes (its NUL included). The
// fitted text views text itself, or scratch when it had to change (a line
// break), so that most texts are not copied; scratch is room kept by the
// caller from call to call.
Rules_Text Rules_Fit_Text(std::string_view text, std::size_t field_size, std::string& scratch);

// Whether text is ASCII without a NUL or a line break, as nearly every text
// is: then no rule changes it but the cut to its field. Inline, eight bytes
// at a time, as every text of an import asks.
inline bool Rules_Text_Plain(std::string_view text) {
  const auto plain = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '\0' && c != '\n' && c != '\r';
  };
  if (text.size() < 8) return std::all_of(text.begin(), text.end(), plain);
  // Word by word, the last word ending where the text does.
  for (std::size_t i = 0;; i += 8) {
    if (i + 8 > text.size()) i = text.size() - 8;
    const std::uint64_t word = Byte_Word(text.data() + i);
    if (Byte_Word_Has_High(word)) return false;
    // A word without a byte below 14 holds no NUL, LF or CR; one with a tab is looked at.
    if (Byte_Word_Has_Below(word, '\r' + 1) &&
        !std::all_of(text.data() + i, text.data() + i + 8, plain))
      return false;
    if (i + 8 == text.size()) return true;
  }
}

// True when a description can hold value as a coordinate.
constexpr bool Rules_Coordinate_Holds(std::int32_t value) {
  return value != INI_NO_VALUE;
}

// The words for a change, after the key's name ("Tel is empty, ...").
inline constexpr std::string_view RULES_EMPTY_TEXT =
    " is empty, which would end the marks there: written as one blank";
inline constexpr std::string_view RULES_LINE_BREAK =
    " holds a line break, which a description cannot hold: written as a blank";
