#include "map/map.h"

#include <array>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "ini/ini_view.h"
#include "io/huge_pages.h"
#include "map/load_report.h"

namespace {

// Both mark tables in one region of huge pages: filling them takes two page
// faults instead of about 530.
struct Mark_Tables {
  std::array<Mark_Coord, MAX_GEOMARK> coords;
  std::array<Mark_Text, MAX_GEOMARK> texts;
};
static_assert(std::is_trivially_copyable_v<Mark_Tables>);

Mark_Tables& mark_tables() {
  static Huge_Buffer region(sizeof(Mark_Tables));
  static Mark_Tables* tables = new (region.data()) Mark_Tables{};
  return *tables;
}

}  // namespace

std::array<Mark_Coord, MAX_GEOMARK>& Mark = mark_tables().coords;
std::array<Mark_Text, MAX_GEOMARK>& MarkInfo = mark_tables().texts;
Map_Settings MyMap{};
std::uint64_t MAP_GeoMark_ID = 0;
bool onError = false;

namespace {

// Answers the loader's questions with the stateless lookups, one file scan
// each; they tell nothing of where an answer stood.
struct Stateless_Lookups {
  const std::filesystem::path& path;

  std::optional<Ini_View::Entry> read_int(std::string_view section, std::string_view key,
                                          std::int32_t& out) const {
    FAT_Read_Ini_File_Int(path, section, key, out);
    return std::nullopt;
  }
  std::optional<Ini_View::Entry> read_char(std::string_view section, std::string_view key,
                                           std::span<char> dst) const {
    FAT_Read_Ini_File_Char(path, section, key, dst);
    return std::nullopt;
  }
};

// Looks up a required switch; false with onError set when it is no integer.
template <class Lookups>
bool read_switch(Lookups& ini, Load_Report& report, std::string_view key, bool& flag) {
  std::int32_t value = 0;
  const auto found = ini.read_int("MapInfo", key, value);
  report.switch_value(found, key, value);
  if (value == INI_NO_VALUE) {
    onError = true;
    return false;
  }
  flag = value == 1;
  return flag;
}

// Looks up a mark's coordinate; false, with the coordinate 0, when it is no integer.
template <class Lookups>
bool read_coord(Lookups& ini, Load_Report& report, std::size_t index, std::string_view section,
                std::string_view key, std::int32_t& coord) {
  const auto found = ini.read_int(section, key, coord);
  if (coord == INI_NO_VALUE) {
    coord = 0;
    report.marks_end(index, section, key, found, MAP_GeoMark_ID + 1);
    return false;
  }
  report.coordinate(found, section, key);
  return true;
}

// Looks up a mark's text into its field; false when the text is missing or empty.
template <class Lookups>
bool read_text(Lookups& ini, Load_Report& report, std::size_t index, std::string_view section,
               std::string_view key, std::span<char> field) {
  std::array<char, INI_LINE_MAX + 1>
      scratch;  // read_char ends what it writes with CR; no more is read
  const auto found = ini.read_char(section, key, scratch);
  if (scratch[0] == '\r') {
    report.marks_end(index, section, key, found, MAP_GeoMark_ID + 1);
    return false;
  }
  INI_FixName(scratch, field);
  report.text(found, section, key, field.size() - 1);
  return true;
}

// Reads marks from GeoMark0 on; the index of the last mark asked for.
template <class Lookups>
std::size_t load_marks(Lookups& ini, Load_Report& report) {
  MAP_GeoMark_ID = 0;
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    const std::string section = "GeoMark" + std::to_string(i);
    if (!read_coord(ini, report, i, section, "X", Mark[i].X) ||
        !read_coord(ini, report, i, section, "Y", Mark[i].Y) ||
        !read_text(ini, report, i, section, "Name", MarkInfo[i].Name) ||
        !read_text(ini, report, i, section, "Info", MarkInfo[i].Info) ||
        !read_text(ini, report, i, section, "Tel", MarkInfo[i].Tel)) {
      return i;
    }
    MAP_GeoMark_ID = i;
  }
  return MAX_GEOMARK - 1;
}

template <class Lookups>
void load_map(Lookups& ini, Load_Report& report) {
  onError = false;
  const auto name = ini.read_char("MapInfo", "MAP_NAME", MyMap.MapName);
  report.text(name, "MapInfo", "MAP_NAME", MyMap.MapName.size() - 1);
  if (!read_switch(ini, report, "B", MyMap.B)) return;
  if (!read_switch(ini, report, "GeoMark", MyMap.GeoMark)) return;
  report.after_marks(load_marks(ini, report));
}

}  // namespace

void Load_Map_IniFile(const std::filesystem::path& path, std::vector<Diagnostic>* diagnostics) {
  Ini_View view(path);
  Load_Report report;
  if (diagnostics != nullptr) report = Load_Report(view, path, *diagnostics);
  if (!view.opened()) report.unreadable(view.error());
  load_map(view, report);
  report.finish();
}

void Load_Map_IniFile_Stateless(const std::filesystem::path& path) {
  Stateless_Lookups ini{path};
  Load_Report silent;
  load_map(ini, silent);
}

std::string_view field_text(std::span<const char> field) {
  const std::string_view all(field.data(), field.size());
  return all.substr(0, all.find('\0'));
}
