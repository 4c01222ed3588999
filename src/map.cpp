/*
 * Fills global map state from an INI description: settings, coordinates and texts in two arrays
 * sharing an index, and the last complete mark's index. The template load_map asks the questions
 * in a fixed order, and each public loader hands it another source of answers. Marks are read only
 * when both switches are 1, and the first gap ends them.
 */
#include "map.h"

#include <array>
#include <string>

#include "io_ini.h"

std::array<Mark_Coord, MAX_GEOMARK> Mark{};
std::array<Mark_Text, MAX_GEOMARK> MarkInfo{};
Map_Settings MyMap{};
std::uint64_t MAP_GeoMark_ID = 0;
bool onError = false;

namespace {

// Answers the loader's questions with the stateless lookups, one file scan each.
struct Stateless_Lookups {
  const std::filesystem::path& path;

  void read_int(std::string_view section, std::string_view key, std::int32_t& out) const {
    FAT_Read_Ini_File_Int(path, section, key, out);
  }
  void read_char(std::string_view section, std::string_view key, std::span<char> dst) const {
    FAT_Read_Ini_File_Char(path, section, key, dst);
  }
};

// Looks up a required switch; false with onError set when it is no integer.
template <class Lookups>
bool read_switch(Lookups& ini, std::string_view key, bool& flag) {
  std::int32_t value = 0;
  ini.read_int("MapInfo", key, value);
  if (value == INI_NO_VALUE) {
    onError = true;
    return false;
  }
  // An integer other than 1, such as 0, also ends the load, but leaves onError false.
  flag = value == 1;
  return flag;
}

// Looks up a mark's text into its field; false when the text is missing or empty.
template <class Lookups>
bool read_text(Lookups& ini, std::string_view section, std::string_view key,
               std::span<char> field) {
  std::array<char, INI_LINE_MAX + 1> scratch{};
  ini.read_char(section, key, scratch);
  if (scratch[0] == '\r') return false;
  INI_FixName(scratch, field);
  return true;
}

template <class Lookups>
void load_map(Lookups&& ini) {
  onError = false;
  ini.read_char("MapInfo", "MAP_NAME", MyMap.MapName);
  if (!read_switch(ini, "B", MyMap.B)) return;
  if (!read_switch(ini, "GeoMark", MyMap.GeoMark)) return;

  MAP_GeoMark_ID = 0;
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    const std::string section = "GeoMark" + std::to_string(i);
    ini.read_int(section, "X", Mark[i].X);
    if (Mark[i].X == INI_NO_VALUE) {
      // The no-value number is a signal, not a coordinate, so it is not left in the array.
      Mark[i].X = 0;
      return;
    }
    ini.read_int(section, "Y", Mark[i].Y);
    if (Mark[i].Y == INI_NO_VALUE) {
      Mark[i].Y = 0;
      return;
    }
    if (!read_text(ini, section, "Name", MarkInfo[i].Name)) return;
    if (!read_text(ini, section, "Info", MarkInfo[i].Info)) return;
    if (!read_text(ini, section, "Tel", MarkInfo[i].Tel)) return;
    // Set once all five values are in, so a gap in mark 2 leaves 1 here. 0 stands both for mark 0
    // alone and for no complete mark.
    MAP_GeoMark_ID = i;
  }
}

}  // namespace

void Load_Map_IniFile(const std::filesystem::path& path) {
  load_map(Ini_View(path));
}

void Load_Map_IniFile_Stateless(const std::filesystem::path& path) {
  load_map(Stateless_Lookups{path});
}

std::string_view field_text(std::span<const char> field) {
  const std::string_view all(field.data(), field.size());
  // A field filled to its last byte has no NUL: find gives npos, and substr takes it whole.
  return all.substr(0, all.find('\0'));
}
