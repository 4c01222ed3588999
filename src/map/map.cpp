#include "map/map.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "description/description.h"
#include "description/description_index.h"
#include "ini/ini_document.h"
#include "ini/io_ini.h"
#include "io/diagnostics.h"
#include "io/file.h"
#include "map/load_record.h"
#include "map/load_report.h"

namespace {

// Reads the map from the index, asking each question in the description's
// order; record keeps how far it asked.
class Loader {
 public:
  Loader(const Description_Index& index, Load_Record& record, Map& map)
      : index_(index), record_(record), map_(map) {}

  void load() {
    // MAP_NAME, B and GeoMark, as DESCRIPTION_MAP_KEYS lists them.
    Map_Settings& settings = map_.settings;
    const auto map_name = ask(Description_Index::kMapSection, 0);
    if (map_name.data() != nullptr) {
      Ini_Store_Text(map_name, settings.MapName);
    } else {
      settings.MapName[0] = '\r';
    }
    if (read_switch(1, settings.B) && read_switch(2, settings.GeoMark)) load_marks();
  }

 private:
  // The value that answers the next question, which asks key k of
  // section; its data() null when nothing does.
  std::string_view ask(std::size_t section, std::size_t k) {
    const Description_Index::Value answer = index_.value(section, k);
    record_.asked(answer, question_++);
    return answer.text;
  }

  // A required switch; false, with the map's error set when it is no integer.
  bool read_switch(std::size_t k, bool& flag) {
    const auto answer = ask(Description_Index::kMapSection, k);
    const std::int32_t value =
        answer.data() != nullptr ? Ini_Document::integer(answer) : INI_NO_VALUE;
    record_.switch_value(value);
    if (value == INI_NO_VALUE) {
      map_.error = true;
      return false;
    }
    flag = value == 1;
    return flag;
  }

  // The marks from the first on, each key in the description's order, up
  // to the first that is missing, no integer, or an empty text.
  void load_marks() {
    const auto coords = map_.marks.all_coords();
    const auto texts = map_.marks.all_texts();
    for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
      if (index_.mark_as_asked(i)) {
        // Nearly every mark: its own header answered each key, as asked.
        if (!read_as_asked(i, coords[i], texts[i])) return;
        map_.marks.set_count(i + 1);
        continue;
      }
      const std::size_t section = Description_Index::mark_section(i);
      for (std::size_t k = 0; k < DESCRIPTION_MARK_KEYS.size(); ++k) {
        const Description_Mark_Key& key = DESCRIPTION_MARK_KEYS[k];
        const auto answer = ask(section, k);
        if (key.coordinate != nullptr) {
          std::int32_t& coord = coords[i].*key.coordinate;
          coord = answer.data() != nullptr ? Ini_Document::integer(answer) : INI_NO_VALUE;
          if (coord == INI_NO_VALUE) {
            coord = 0;
            return;
          }
        } else {
          if (answer.empty()) return;
          Ini_Fit_Field(answer, key.field->of(texts[i]));
        }
      }
      map_.marks.set_count(i + 1);
    }
  }

  // The same for a mark whose answers all came as asked: no answer to
  // record but how far the loader asked.
  bool read_as_asked(std::size_t i, Mark_Coord& coord, Mark_Text& text) {
    static_assert(DESCRIPTION_MARK_KEYS[0].coordinate == &Mark_Coord::X &&
                  DESCRIPTION_MARK_KEYS[1].coordinate == &Mark_Coord::Y);
    for (std::size_t k = 0; k < 2; ++k) {
      record_.asked_as_asked(question_++);
      std::int32_t& value = coord.*DESCRIPTION_MARK_KEYS[k].coordinate;
      value = Ini_Document::integer(index_.mark_value(i, k));
      if (value == INI_NO_VALUE) {
        value = 0;
        return false;
      }
    }
    for (std::size_t k = 2; k < DESCRIPTION_MARK_KEYS.size(); ++k) {
      record_.asked_as_asked(question_++);
      const std::string_view answer = index_.mark_value(i, k);
      if (answer.empty()) return false;
      Ini_Fit_Field(answer, DESCRIPTION_MARK_KEYS[k].field->of(text));
    }
    return true;
  }

  const Description_Index& index_;
  Load_Record& record_;
  Map& map_;
  std::size_t question_ = 0;
};

}  // namespace

Map Map_Load(const std::filesystem::path& path, Diagnostics* diagnostics) {
  Description_Index index(path);
  // The marks it can hold, and the one that ends them.
  Map map(index.marks_at_most() + 1);
  Load_Record record(index);
  Loader(index, record, map).load();
  if (diagnostics != nullptr)
    diagnostics->take(Load_Report(index, record, map.marks, File_Name(path)));
  return map;
}
