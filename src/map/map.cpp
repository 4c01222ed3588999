#include "map/map.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "ini/ini_view.h"
#include "io/diagnostics.h"
#include "map/load_report.h"

namespace {

// Answers the loader's questions with the stateless lookups, one file scan
// each; they tell nothing of where an answer stood.
struct Stateless_Lookups {
  const std::filesystem::path& path;

  std::optional<Ini_View::Entry> read_int(std::string_view section, std::string_view key,
                                          std::int32_t& out) const {
    Ini_Lookup_Integer(path, section, key, out);
    return std::nullopt;
  }
  std::optional<Ini_View::Entry> read_char(std::string_view section, std::string_view key,
                                           std::span<char> dst) const {
    Ini_Lookup_Text(path, section, key, dst);
    return std::nullopt;
  }
};

// Looks up a required switch; false, with the map's error set when it is no integer.
template <class Lookups>
bool read_switch(Lookups& ini, Load_Report& report, Map& map, std::string_view key, bool& flag) {
  std::int32_t value = 0;
  const auto found = ini.read_int("MapInfo", key, value);
  report.switch_value(found, key, value);
  if (value == INI_NO_VALUE) {
    map.error = true;
    return false;
  }
  flag = value == 1;
  return flag;
}

// Looks up a mark's coordinate; false, with the coordinate 0, when it is no integer.
template <class Lookups>
bool read_coord(Lookups& ini, Load_Report& report, const Map& map, std::string_view section,
                std::string_view key, std::int32_t& coord) {
  const auto found = ini.read_int(section, key, coord);
  if (coord == INI_NO_VALUE) {
    coord = 0;
    report.marks_end(section, key, found, map.count());
    return false;
  }
  report.coordinate(found, section, key);
  return true;
}

// Looks up a mark's text into its field; false when the text is missing or empty.
template <class Lookups>
bool read_text(Lookups& ini, Load_Report& report, const Map& map, std::string_view section,
               std::string_view key, std::span<char> field) {
  std::array<char, INI_LINE_MAX + 1>
      scratch;  // read_char ends what it writes with CR; no more is read
  const auto found = ini.read_char(section, key, scratch);
  if (scratch[0] == '\r') {
    report.marks_end(section, key, found, map.count());
    return false;
  }
  Ini_Copy_Field(scratch, field);
  report.text(found, section, key, field.size() - 1);
  return true;
}

// Reads marks from GeoMark0 on; the index of the last mark asked for.
template <class Lookups>
std::size_t load_marks(Lookups& ini, Load_Report& report, Map& map) {
  map.last_mark = 0;
  const auto coords = map.marks.all_coords();
  const auto texts = map.marks.all_texts();
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    const std::string section = "GeoMark" + std::to_string(i);
    if (!read_coord(ini, report, map, section, "X", coords[i].X) ||
        !read_coord(ini, report, map, section, "Y", coords[i].Y) ||
        !read_text(ini, report, map, section, "Name", texts[i].Name) ||
        !read_text(ini, report, map, section, "Info", texts[i].Info) ||
        !read_text(ini, report, map, section, "Tel", texts[i].Tel)) {
      return i;
    }
    map.last_mark = i;
    map.marks.set_count(i + 1);
  }
  return MAX_GEOMARK - 1;
}

template <class Lookups>
Map load_map(Lookups& ini, Load_Report& report) {
  Map map;
  Map_Settings& settings = map.settings;
  const auto name = ini.read_char("MapInfo", "MAP_NAME", settings.MapName);
  report.text(name, "MapInfo", "MAP_NAME", settings.MapName.size() - 1);
  if (read_switch(ini, report, map, "B", settings.B) &&
      read_switch(ini, report, map, "GeoMark", settings.GeoMark)) {
    report.after_marks(load_marks(ini, report, map));
  }
  return map;
}

}  // namespace

Map Map_Load(const std::filesystem::path& path, Diagnostics* diagnostics) {
  Ini_View view(path);
  Load_Report report;
  if (diagnostics != nullptr) report = Load_Report(view, path);
  if (!view.opened()) report.unreadable(view.error());
  Map map = load_map(view, report);
  if (diagnostics != nullptr) diagnostics->take(report.finish(map));
  return map;
}

Map Map_Load_Stateless(const std::filesystem::path& path) {
  Stateless_Lookups ini{path};
  Load_Report silent;
  return load_map(ini, silent);
}
