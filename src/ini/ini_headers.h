// ini_headers.h - the named section headers of a description, in file order
// and by name.
//
// Private to Ini_View (ini_view.h). Keeps a word for each header with a
// name, in the room Ini_Text leaves behind the bytes: the offset of its line
// in the low bits, the length of its name above them. Tells whether the
// headers a map reads stand in order (in_order()); questions that order
// cannot answer put the words in name order once (the name index), where
// the headers that start with a section form one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_text.h"

class Ini_Headers {
 public:
  // The named headers of text, which outlives this, in file order.
  Ini_Headers(const Ini_Text& text, const Ini_Scheme& scheme);

  // True when the headers that start with the scheme's names are its single
  // section at most once and numbered ones (INI_Section_Number) with n
  // rising in file order, as in nearly every file: then no two of them share a name.
  bool in_order() const { return in_order_; }
  // The offset of the first header line, or the file's size when there is none.
  std::size_t first_offset() const { return first_offset_; }
  // How many named headers the file has.
  std::size_t size() const { return headers_.size(); }

  // Calls visit(name, where) for every header in no particular order;
  // Ini_Text::line_of(where) is its line.
  void for_each(const std::function<void(std::string_view, std::size_t)>& visit) const;
  // The same in name order, headers of one name in file order.
  void for_each_by_name(const std::function<void(std::string_view, std::size_t)>& visit);
  // The line of the first header (in file order) named exactly name.
  std::optional<std::size_t> exact_line(std::string_view name);
  // Calls visit(name, where, first) for every header that repeats the name
  // of an earlier one, with where the first stands.
  void for_each_repeated(
      const std::function<void(std::string_view, std::size_t, std::size_t)>& visit);

  // The headers whose names start with section: a run [first, second) of
  // positions in name order, for offset() and bits().
  std::pair<std::size_t, std::size_t> run(std::string_view section);
  std::size_t offset(std::size_t position) const { return offset_of(headers_[position]); }

  // What the section at a position holds, read when first asked: kAnyEntry
  // when it holds an entry, and key_bit(key) of each key. A section whose
  // bits lack a key's cannot hold it.
  static constexpr std::uint8_t kAnyEntry = 1U << 7;
  static std::uint8_t key_bit(std::string_view key) {
    return key.empty() ? kAnyEntry
                       : static_cast<std::uint8_t>(1U << (static_cast<unsigned char>(key[0]) & 7U));
  }
  std::uint8_t bits(std::size_t position);

 private:
  static constexpr unsigned kOffsetBits = 26;
  static constexpr std::uint32_t kLongName = 63;  // the name is looked up
  static_assert(INI_FILE_MAX <= std::uint64_t{1} << kOffsetBits);
  static std::uint32_t offset_of(std::uint32_t header) {
    return header & ((1U << kOffsetBits) - 1);
  }
  std::string_view name_of(std::uint32_t header) const {
    const std::uint32_t length = header >> kOffsetBits;
    if (length == kLongName) return text_.name_at(offset_of(header));
    return {text_.bytes().data() + offset_of(header) + 1, length};
  }
  // Puts headers_ in name order, then file order, once.
  void build_name_index();

  const Ini_Text& text_;
  std::span<std::uint32_t> headers_;  // in file order until build_name_index(), then by name
  bool by_name_ = false;
  std::vector<std::uint8_t> key_bits_;  // by position in name order, 0 until read
  bool in_order_ = true;
  std::size_t first_offset_;
};
