#include "reference/stateless.h"

#include <array>
#include <optional>
#include <string>

#include "description/description.h"
#include "ini/ini_line.h"
#include "ini/io_ini.h"
#include "io/file.h"

namespace {

// The value of the first entry that matches, from a scan of the file from its top.
std::optional<std::string> find_value(const std::filesystem::path& path, std::string_view section,
                                      std::string_view key) {
  const File file = File_Open(path, "rb");
  std::string bytes;
  if (!file || !File_Read_Some(file.get(), INI_FILE_MAX, bytes)) return std::nullopt;
  Ini_Line_Reader reader(bytes);
  bool in_section = false;
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::header) {
      in_section = Ini_Prefix_Matches(parsed.name, section);
    } else if (parsed.kind == Ini_Line_Kind::entry && in_section &&
               Ini_Prefix_Matches(parsed.name, key)) {
      return std::string(parsed.value);
    }
  }
  return std::nullopt;
}

// Reads a switch of [MapInfo]; false, with the map's error set, when it is no integer.
bool read_switch(const std::filesystem::path& path, std::string_view key, Map& map, bool& flag) {
  std::int32_t value = 0;
  Ini_Lookup_Integer(path, DESCRIPTION_MAP_SECTION, key, value);
  if (value == INI_NO_VALUE) {
    map.error = true;
    return false;
  }
  flag = value == 1;
  return flag;
}

}  // namespace

void Ini_Lookup_Integer(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::int32_t& out) {
  const auto value = find_value(path, section, key);
  out = value ? Ini_Integer(*value) : INI_NO_VALUE;
}

void Ini_Lookup_Text(const std::filesystem::path& path, std::string_view section,
                     std::string_view key, std::span<char> dst) {
  if (dst.empty()) return;
  const auto value = find_value(path, section, key);
  if (value) {
    Ini_Store_Text(*value, dst);
  } else {
    dst[0] = '\r';
  }
}

Map Map_Load_Stateless(const std::filesystem::path& path) {
  Map map(MAX_GEOMARK);
  const auto& [name, b, geomark] = DESCRIPTION_MAP_KEYS;
  Ini_Lookup_Text(path, DESCRIPTION_MAP_SECTION, name, map.settings.MapName);
  if (!read_switch(path, b, map, map.settings.B) ||
      !read_switch(path, geomark, map, map.settings.GeoMark)) {
    return map;
  }
  const auto coords = map.marks.all_coords();
  const auto texts = map.marks.all_texts();
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    const std::string section = Description_Mark_Section(i);
    for (const Description_Mark_Key& key : DESCRIPTION_MARK_KEYS) {
      if (key.coordinate != nullptr) {
        std::int32_t& coord = coords[i].*key.coordinate;
        Ini_Lookup_Integer(path, section, key.name, coord);
        if (coord == INI_NO_VALUE) {
          coord = 0;
          return map;
        }
      } else {
        std::array<char, INI_LINE_MAX + 1> scratch;  // ends with CR; no more is read
        Ini_Lookup_Text(path, section, key.name, scratch);
        if (scratch[0] == '\r') return map;
        Ini_Copy_Field(scratch, key.field->of(texts[i]));
      }
    }
    map.marks.set_count(i + 1);
  }
  return map;
}
