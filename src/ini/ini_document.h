// ini_document.h - a description read once into memory and scanned once.
//
// The document holds the file's bytes and, after scan(), where every header
// line stands and a line-number checkpoint for each block of bytes: enough
// to answer any later question about lines and headers without reading the
// file again. It knows nothing of what a map asks for; a reader that does
// hands scan() a visitor, which sees every header and entry line in file
// order under the rules of io_ini.h:
//
//   visitor.header(name, offset)              a header line at offset
//   visitor.entry(key, value, offset, line)   an entry line (line from 1)
//
// The scan finds line ends, CRs and NULs sixteen bytes at a time and looks
// at single bytes only in keys and header names, so a description costs a
// few instructions a byte. Memory: the bytes, then in the same region a
// word a header line and a word each 256 bytes; at most three times the
// file, of which a map touches little more than its bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "ini/ini_entry.h"
#include "ini/io_ini.h"
#include "io/byte_words.h"
#include "io/huge_pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Ini_Document {
 public:
  // Reads the file at path. A file that cannot be opened or read, or that
  // is larger than INI_FILE_MAX, holds no bytes; error() says why.
  // reader_room: bytes the reader wants for its own tables, in the same
  // region right behind the file's (see reader_room()).
  explicit Ini_Document(const std::filesystem::path& path, std::size_t reader_room = 0);

  // The reader's room, zero until written, aligned for any table: in the
  // pages the bytes already touched, and only the pages written are ever
  // touched.
  std::span<std::byte> reader_room() const { return reader_room_; }

  bool opened() const { return opened_; }
  int error() const { return error_; }
  // The file's bytes; zeros follow them up to the next 64-byte boundary of
  // the region and at least eight more bytes, so that a word may be read
  // from any byte of theirs.
  std::string_view bytes() const { return bytes_; }
  // A value's integer as Ini_Integer reads it, for a value in some
  // document's bytes (the eight bytes after any of them are readable), up to
  // eight digits at once.
  static std::int32_t integer(std::string_view value);
  // True when every byte is below 0x80 (known once scanned).
  bool ascii() const { return ascii_; }

  // Calls the visitor for each header and entry line, in file order, and
  // keeps where the headers and lines stand. Call once. The visitor is a
  // copy that nothing else sees, so its state can stay in registers: it
  // keeps what it finds through references of its own.
  template <class Visitor>
  void scan(Visitor visitor);

  // The offsets of every header line, with or without a name, in file order.
  std::span<const std::uint32_t> headers() const { return {headers_, header_count_}; }
  // The index in headers() of the header that the line at offset stands
  // under; headers().size() when none does.
  std::size_t header_of(std::size_t offset) const;
  // The name of the header whose line starts at offset.
  std::string_view name_at(std::size_t offset) const;
  // The number (from 1) of the line that holds offset.
  std::size_t line_of(std::size_t offset) const;
  // The length of a value as it stands in the file, up to its line's end:
  // longer than the value itself when the line was cut at INI_LINE_MAX bytes.
  std::size_t full_length(std::string_view value) const;
  // Calls visit for every header and entry line, and every other line of
  // text but comments, in file order (a pass over the bytes, for the rare
  // report that needs one).
  void for_each_line(const std::function<void(const Ini_Text_Line&)>& visit) const;

 private:
  // The next n objects of T in the region behind the bytes, aligned.
  template <class T>
  std::span<T> room(std::size_t n);

  static constexpr std::size_t kBlock = 256;  // bytes between line-number checkpoints
  // Finds LF, CR and NUL bytes of the bytes, in 64-byte blocks, moving forward.
  class Stops;

  bool read(const std::filesystem::path& path, std::size_t reader_room);

  Huge_Buffer storage_;  // the whole file, the reader's room, then the index
  std::span<std::byte> reader_room_;
  std::string_view bytes_;
  std::uint32_t* headers_ = nullptr;
  std::size_t header_count_ = 0;
  std::uint32_t* lines_ = nullptr;  // LFs before each block of kBlock bytes
  std::size_t room_used_ = 0;       // bytes of storage_ taken behind bytes_
  bool ascii_ = true;
  bool opened_ = false;
  int error_ = 0;
};

class Ini_Document::Stops {
 public:
  // The stops of bytes from offset from on.
  Stops(std::string_view bytes, std::size_t from) : bytes_(bytes), base_(from & ~std::size_t{63}) {
    if (base_ >= bytes_.size()) {
      at_ = bytes_.size();
      return;
    }
    load();
    mask_ &= ~std::uint64_t{0} << (from - base_);
    settle();
  }

  // The current stop: the first LF, CR or NUL not passed yet, or the size.
  std::size_t at() const { return at_; }
  // Passes the current stop.
  void pop() {
    mask_ &= mask_ - 1;
    settle();
  }
  // Passes every stop before offset.
  void skip_to(std::size_t offset) {
    while (at_ < offset && at_ < bytes_.size()) pop();
  }
  // Whether every block loaded so far was ASCII.
  bool ascii() const { return high_ == 0; }

 private:
  // Makes at_ the lowest stop left, loading blocks on until there is one.
  void settle() {
    while (mask_ == 0) {
      base_ += 64;
      if (base_ >= bytes_.size()) {
        at_ = bytes_.size();
        return;
      }
      load();
    }
    at_ = base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
  }
  // A block is read whole even where the bytes end before it does: the
  // region is zero up to the next 64-byte boundary behind them (the reader's
  // room starts there), and the masks leave out what lies past the end.
  void load() { masks(bytes_.data() + base_, std::min<std::size_t>(64, bytes_.size() - base_)); }
  void masks(const char* at, std::size_t valid) {
#if defined(__SSE2__)
    std::uint64_t stops = 0, high = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                    _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                       _mm_cmpeq_epi8(v, _mm_setzero_si128()));
      stops |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hit))} << (16 * part);
      high |= static_cast<std::uint32_t>(_mm_movemask_epi8(v));
    }
#else
    std::uint64_t stops = 0, high = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      const char c = at[i];
      stops |= std::uint64_t{c == '\n' || c == '\r' || c == '\0'} << i;
      high |= static_cast<unsigned char>(c) >> 7;
    }
#endif
    // The zeros past the end are no stops (and never 0x80 or above).
    if (valid < 64) stops &= (std::uint64_t{1} << valid) - 1;
    mask_ = stops;
    high_ |= high;
  }

  std::string_view bytes_;
  std::size_t base_;        // the block loaded
  std::uint64_t mask_ = 0;  // its stops not passed yet
  std::size_t at_ = 0;      // the lowest of them
  std::uint64_t high_ = 0;
};

inline std::int32_t Ini_Document::integer(std::string_view value) {
  std::string_view digits = value;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  if constexpr (std::endian::native != std::endian::little) return Ini_Integer(value);
  if (digits.empty() || digits.size() > 8) return Ini_Integer(value);
  // The digits' values, moved up so that the bytes past them read as leading zeros.
  const std::uint64_t x = (Byte_Word(digits.data()) ^ 0x3030303030303030ULL)
                          << (8 * (8 - digits.size()));
  if ((((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL) != 0) return Ini_Integer(value);
  // Pairs, then fours, then all eight digits, by multiplies.
  std::uint64_t n = x * 10 + (x >> 8);
  n = (((n & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((n >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  const auto magnitude = static_cast<std::uint32_t>(n);
  return static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
}

template <class T>
std::span<T> Ini_Document::room(std::size_t n) {
  const std::size_t begin = bytes_.size() + room_used_;
  std::size_t at = (begin + alignof(T) - 1) / alignof(T) * alignof(T);
  // The region's start is aligned for any T, and its size is what the
  // index can need (Ini_Document::read): offsets keep the alignment.
  if (at > storage_.size() || (storage_.size() - at) / sizeof(T) < n) throw std::bad_alloc();
  room_used_ = at + n * sizeof(T) - bytes_.size();
  T* first = std::launder(reinterpret_cast<T*>(storage_.data() + at));
  std::uninitialized_default_construct_n(first, n);
  return {first, n};
}

// Where the first '=' stands among the eight bytes at at, or 8 when none
// does or fewer than eight are left.
inline std::size_t first_equals(std::string_view bytes, std::size_t at) {
  if (bytes.size() - at < 8) return 8;
  return Byte_Word_Find(Byte_Word(bytes.data() + at), '=');
}

template <class Visitor>
void Ini_Document::scan(Visitor visitor) {
  const std::string_view bytes = bytes_;
  const std::size_t size = bytes.size();
  // The index: a checkpoint a block, and a word a header line, which takes
  // at least two bytes but the last; room() made the region large enough.
  const std::size_t blocks = size / kBlock + 1;
  lines_ = room<std::uint32_t>(blocks).data();
  headers_ = room<std::uint32_t>(size / 2 + 1).data();
  std::size_t next_block = 0;
  std::size_t next_checkpoint = 0;  // where block next_block starts
  std::size_t at = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  Stops stops(bytes, at);
  std::uint32_t line = 0;
  while (at < size) {
    ++line;
    const std::size_t start = at;
    const std::size_t cut = std::min(size, start + INI_LINE_MAX);  // what of the line is read
    std::size_t stop = stops.at();  // the first LF, CR or NUL of the line
    const char first = bytes[start];
    if (first == '[') {
      headers_[header_count_++] = static_cast<std::uint32_t>(start);
      // A name ends at its ']' (nearly always before the line's first stop).
      const std::size_t plain = std::min(stop, cut);
      const void* close = plain > start + 1
                              ? std::memchr(bytes.data() + start + 1, ']', plain - start - 1)
                              : nullptr;
      visitor.header(close != nullptr ? std::string_view(bytes.data() + start + 1,
                                                         static_cast<const char*>(close))
                                      : name_at(start),
                     start);
    } else if (first != '#' && stop > start) {
      // The key runs to the first '=': a NUL or the line's end before it leaves no entry.
      const std::size_t plain = std::min(stop, cut);        // no LF, CR or NUL before it
      const std::size_t near = first_equals(bytes, start);  // keys are short: nearly always found
      std::size_t eq = start + near;
      if (near == 8 || eq >= plain) {
        eq = start;
        while (eq < plain && bytes[eq] != '=') ++eq;
      }
      if (eq == plain && eq < cut && bytes[eq] == '\r') {
        // A CR in a key is part of it (rare): look on, byte by byte.
        while (eq < cut && bytes[eq] != '=' && bytes[eq] != '\n' && bytes[eq] != '\0') ++eq;
      }
      if (eq < cut && bytes[eq] == '=') {
        // The value ends at the line's first stop, unless the key ran past it.
        if (eq > stop) {
          stops.skip_to(eq + 1);
          stop = stops.at();
        }
        const std::size_t value_end = std::min(stop, cut);
        visitor.entry(std::string_view(bytes.data() + start, eq - start),
                      std::string_view(bytes.data() + eq + 1, value_end - eq - 1), start, line);
      }
    }
    // On to the line's LF, past its CRs and NULs: nearly always a CR and the LF.
    while (stop < size && bytes[stop] != '\n') {
      stops.pop();
      stop = stops.at();
    }
    stops.pop();
    // The blocks that start on this line have the lines before it before them.
    for (; next_checkpoint <= stop; next_checkpoint += kBlock) lines_[next_block++] = line - 1;
    at = stop + 1;
  }
  while (next_block < blocks) lines_[next_block++] = line;
  ascii_ = stops.ascii();
}
