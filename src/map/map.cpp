#include "map/map.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "description/description.h"
#include "ini/ini_view.h"
#include "io/diagnostics.h"
#include "io/file.h"
#include "map/load_record.h"
#include "map/load_report.h"

namespace {

// Keeps each answer the loader acts on, when the load is reported on.
struct Recorder {
  Load_Record* record;  // null: keep nothing
  Ini_View* view;

  void operator()(const Load_Record::Answer& found, std::string_view section,
                  std::string_view key) const {
    if (record != nullptr) record->answer(found, section, key, *view);
  }
};

// Looks up a required switch; false, with the map's error set when it is no integer.
bool read_switch(Ini_View& ini, const Recorder& keep, Map& map, std::string_view key, bool& flag) {
  std::int32_t value = 0;
  keep(ini.read_int(DESCRIPTION_MAP_SECTION, key, value), DESCRIPTION_MAP_SECTION, key);
  if (keep.record != nullptr) keep.record->switch_value(value);
  if (value == INI_NO_VALUE) {
    map.error = true;
    return false;
  }
  flag = value == 1;
  return flag;
}

// Looks up a mark's coordinate; false, with the coordinate 0, when it is no integer.
bool read_coord(Ini_View& ini, const Recorder& keep, std::string_view section, std::string_view key,
                std::int32_t& coord) {
  keep(ini.read_int(section, key, coord), section, key);
  if (coord != INI_NO_VALUE) return true;
  coord = 0;
  return false;
}

// Looks up a mark's text into its field; false when the text is missing or empty.
bool read_text(Ini_View& ini, const Recorder& keep, std::string_view section, std::string_view key,
               std::span<char> field) {
  std::array<char, INI_LINE_MAX + 1>
      scratch;  // read_char ends what it writes with CR; no more is read
  keep(ini.read_char(section, key, scratch), section, key);
  if (scratch[0] == '\r') return false;
  Ini_Copy_Field(scratch, field);
  return true;
}

// Reads the marks from the first on, each key in the description's order.
void load_marks(Ini_View& ini, const Recorder& keep, Map& map) {
  const auto coords = map.marks.all_coords();
  const auto texts = map.marks.all_texts();
  std::string section;
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    Description_Mark_Section(i, section);
    for (const Description_Mark_Key& key : DESCRIPTION_MARK_KEYS) {
      const bool read = key.coordinate != nullptr
                            ? read_coord(ini, keep, section, key.name, coords[i].*key.coordinate)
                            : read_text(ini, keep, section, key.name, key.field->of(texts[i]));
      if (!read) return;
    }
    map.marks.set_count(i + 1);
  }
}

Map load_map(Ini_View& ini, const Recorder& keep, std::size_t expected_marks) {
  Map map(expected_marks);
  Map_Settings& settings = map.settings;
  const auto& [name, b, geomark] = DESCRIPTION_MAP_KEYS;
  keep(ini.read_char(DESCRIPTION_MAP_SECTION, name, settings.MapName), DESCRIPTION_MAP_SECTION,
       name);
  if (read_switch(ini, keep, map, b, settings.B) &&
      read_switch(ini, keep, map, geomark, settings.GeoMark)) {
    load_marks(ini, keep, map);
  }
  return map;
}

}  // namespace

Map Map_Load(const std::filesystem::path& path, Diagnostics* diagnostics) {
  Ini_View view(path, DESCRIPTION_INI_SCHEME);
  // A mark takes a hundred bytes of a description or more: counting one for
  // every 64 errs towards more marks, and so towards huge pages.
  const std::size_t expected_marks = view.bytes().size() / 64 + 1;
  Load_Record record(view.spare_room(), expected_marks);
  if (!view.opened()) record.unreadable(view.error());
  Map map =
      load_map(view, Recorder{diagnostics != nullptr ? &record : nullptr, &view}, expected_marks);
  if (diagnostics != nullptr)
    diagnostics->take(Load_Report(view, record, map.marks, File_Name(path)));
  return map;
}
