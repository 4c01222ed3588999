#include "marks/marks.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

#include "io/byte_words.h"

// The system's pages come zero-filled, the tables' empty value, so the
// tables are taken as they lie: writing them again would touch every page
// (and, for a map of a few marks, take a whole huge page).
Marks::Marks(std::size_t expected)
    : storage_(sizeof(Tables),
               offsetof(Tables, texts) + sizeof(Mark_Text) * std::min(expected, MAX_GEOMARK)),
      tables_(std::launder(reinterpret_cast<Tables*>(storage_.data()))) {
  static_assert(std::is_trivially_copyable_v<Tables> && std::is_trivially_destructible_v<Tables>);
}

bool Marks::push_back(const Mark_Coord& coord, const Mark_Text& text) {
  if (count_ == MAX_GEOMARK) return false;
  tables_->coords[count_] = coord;
  tables_->texts[count_] = text;
  ++count_;
  return true;
}

std::string_view Mark_Field_Text(std::span<const char> field) {
  // A field without its NUL is read as the device reads it: all but its last byte.
  const std::size_t size = field.empty() ? 0 : field.size() - 1;
  // Eight bytes at a time to the word that holds the NUL: texts are short, a call costs more.
  std::size_t end = 0;
  while (end + 8 <= size && !Byte_Word_Has_Below(Byte_Word(field.data() + end), 1)) end += 8;
  while (end < size && field[end] != '\0') ++end;
  return {field.data(), end};
}
