#include "export/text_fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "io/byte_words.h"
#include "io/utf8.h"
#include "map/map.h"

namespace {

// Whether any byte is not zero; read eight at a time, as most fields end in
// a hundred zero bytes or more.
bool any_set(std::span<const char> bytes) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) seen |= Byte_Word(bytes.data() + i);
  if (i < bytes.size() && bytes.size() >= 8) {
    seen |=
        Byte_Word(bytes.data() + bytes.size() - 8);  // the last bytes, read again with some before
  } else {
    for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  }
  return seen != 0;
}

// Where the first NUL stands in word when only bytes of 14 or more stand
// before it, else 8.
std::size_t plain_nul(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::size_t zero = Byte_Word_Find(word, 0);
    if (zero == 8) return 8;
    // The bytes from the NUL on, all ones, leave those before it to be tested.
    const std::uint64_t before = word | (~std::uint64_t{0} << (8 * zero));
    return Byte_Word_Has_Below(before, '\r' + 1) ? 8 : zero;
  } else {
    return 8;
  }
}

}  // namespace

std::string Export_Mark_Warning(std::size_t index, std::string_view what) {
  return "mark " + std::to_string(index) + ": " + std::string(what);
}

std::string_view Export_Field(std::span<const char> field, std::size_t index, std::string_view key,
                              Export_Warnings& warnings) {
  return Export_Field_Line(field, index, key, warnings).text;
}

Export_Field_Text Export_Field_Line(std::span<const char> field, std::size_t index,
                                    std::string_view key, Export_Warnings& warnings) {
  // As Mark_Field_Text: to the first NUL, or all but the last byte.
  const std::size_t most = field.empty() ? 0 : field.size() - 1;
  // Words without a byte below 14 hold no NUL, CR or LF: passed whole; then byte by byte.
  std::size_t end = 0;
  while (end + 8 <= most && !Byte_Word_Has_Below(Byte_Word(field.data() + end), '\r' + 1)) end += 8;
  bool line_break = false;
  // Nearly always that word holds the NUL with plain bytes before it: the text ends there.
  if (const std::size_t nul = end + 8 <= most ? plain_nul(Byte_Word(field.data() + end)) : 8;
      nul < 8) {
    end += nul;
  } else {
    for (; end < most && field[end] != '\0'; ++end) {
      line_break = line_break || field[end] == '\r' || field[end] == '\n';
    }
  }
  const auto after = field.subspan(std::min(end + 1, field.size()));
  if (any_set(after)) {
    const auto hidden = std::count_if(after.begin(), after.end(), [](char c) { return c != 0; });
    warnings.add(
        "lost bytes after texts",
        Export_Mark_Warning(index, std::string(key) + " has " + std::to_string(hidden) +
                                       " bytes after the end of its text, which are lost"));
  }
  return {std::string_view(field.data(), end), line_break};
}

std::string_view Export_Utf8_Field(std::span<const char> field, std::size_t index,
                                   std::string_view key, Export_Warnings& warnings) {
  return Export_Utf8_Checked(Export_Field(field, index, key, warnings), index, key, warnings);
}

std::string_view Export_Utf8_Checked(std::string_view text, std::size_t index, std::string_view key,
                                     Export_Warnings& warnings) {
  if (!Utf8_Valid(text)) {
    warnings.add("texts not UTF-8",
                 Export_Mark_Warning(
                     index, std::string(key) +
                                " is not valid UTF-8: written with U+FFFD for the bad bytes"));
  }
  return text;
}
