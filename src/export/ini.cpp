#include "export/ini.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "description/description.h"
#include "export/text_fields.h"
#include "ini/io_ini.h"
#include "marks/rules.h"

namespace {

// The value a description can hold: 850206 stands for "no value" there.
std::int64_t coordinate(std::int32_t value, std::size_t index, std::string_view key,
                        Export_Warnings& warnings) {
  if (Rules_Coordinate_Holds(value)) return value;
  warnings.add(
      "coordinates of 850206",
      Export_Mark_Warning(index, std::string(key) +
                                     " is 850206, which a description cannot hold (it stands for "
                                     "\"no value\"): written as 850207"));
  return std::int64_t{value} + 1;
}

// The text as a description can hold it (marks/rules.h): one line, and no
// longer than the field takes; a text that must change is changed in
// scratch. An empty text stays empty here: the caller knows whether it would
// end the marks.
std::string_view text_value(std::span<const char> field, std::size_t index, std::string_view key,
                            Export_Warnings& warnings, std::string& scratch) {
  const auto [field_text, line_break] = Export_Field_Line(field, index, key, warnings);
  // The field's text never runs past its field (Mark_Field_Text): it is never cut here,
  // and without a line break the rules leave it as it stands.
  if (field_text.empty() || !line_break) return field_text;
  const Rules_Text fitted = Rules_Fit_Text(field_text, field.size(), scratch);
  if (fitted.line_break) {
    warnings.add("line breaks",
                 Export_Mark_Warning(index, std::string(key) + std::string(RULES_LINE_BREAK)));
  }
  return fitted.text;
}

// Room for one mark's lines: its header, two numbers and three texts of at
// most their fields' sizes, and the keys and line ends around them.
class Record {
 public:
  void clear() { size_ = 0; }
  Record& operator+=(std::string_view text) {
    // Never past the room, which holds any mark's lines (a text is at most its field).
    if (text.size() > bytes_.size() - size_) throw std::length_error("a mark's lines too long");
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  void integer(std::int64_t value) {
    size_ = static_cast<std::size_t>(
        std::to_chars(bytes_.data() + size_, bytes_.data() + bytes_.size(), value).ptr -
        bytes_.data());
  }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 2 * QRLFS_RECORD_SIZE> bytes_;
  std::size_t size_ = 0;
};

}  // namespace

void Export_Ini(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out) {
  out.expect(64 + options.map_name.size() + marks.count() * (QRLFS_RECORD_SIZE + 64));
  // The map's section: its name, and both switches on.
  const auto& [name, b, geomark] = DESCRIPTION_MAP_KEYS;
  for (const std::string_view piece :
       {std::string_view("["), DESCRIPTION_MAP_SECTION, std::string_view("]\r\n"), name,
        std::string_view("="), std::string_view(options.map_name), std::string_view("\r\n"), b,
        std::string_view("=1\r\n"), geomark, std::string_view("=1\r\n")}) {
    out += piece;
  }
  if ((marks.count() == 0)) {
    warnings.add("no marks", "the file holds no marks; its description converts to one empty mark");
  }
  constexpr std::size_t kKeys = DESCRIPTION_MARK_KEYS.size();
  std::array<std::string, kKeys> scratch;
  // What stands before each key's value: the line end of the one before, and "Key=".
  std::array<std::string, kKeys> lead;
  for (std::size_t k = 0; k < kKeys; ++k) {
    lead[k] = (k == 0 ? "]\r\n" : "\r\n") + std::string(DESCRIPTION_MARK_KEYS[k].name) + "=";
  }
  // A mark's lines are put together here, then appended at once: a record
  // is short, and each append costs more than its bytes.
  Record record;
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    record.clear();
    record += "\r\n[";
    record += DESCRIPTION_MARK_PREFIX;
    record.integer(static_cast<std::int64_t>(i));
    // Each value as the description can hold it, then written in the order
    // the converter reads them: the first empty text would end the marks.
    std::array<std::int64_t, kKeys> numbers{};
    std::array<std::string_view, kKeys> texts{};
    for (std::size_t k = 0; k < kKeys; ++k) {
      const Description_Mark_Key& key = DESCRIPTION_MARK_KEYS[k];
      if (key.coordinate != nullptr) {
        numbers[k] = coordinate(at.*key.coordinate, i, key.name, warnings);
      } else {
        texts[k] = text_value(key.field->in(m), i, key.name, warnings, scratch[k]);
      }
    }
    // Whether a text after each key is not empty: an empty one before it must then be a blank.
    std::array<bool, kKeys> later{};
    for (std::size_t k = kKeys - 1; k > 0; --k) later[k - 1] = later[k] || !texts[k].empty();
    for (std::size_t k = 0; k < kKeys; ++k) {
      const Description_Mark_Key& key = DESCRIPTION_MARK_KEYS[k];
      record += lead[k];
      if (key.coordinate != nullptr) {
        record.integer(numbers[k]);
      } else {
        std::string_view value = texts[k];
        if (value.empty() && (i > 0 || marks.count() > 1 || later[k])) {
          value = " ";
          warnings.add("empty texts", Export_Mark_Warning(i, std::string(key.name) +
                                                                 std::string(RULES_EMPTY_TEXT)));
        }
        record += value;
      }
    }
    record += "\r\n";
    out += record.view();
  }
}
