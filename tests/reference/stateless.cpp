/*
 * Answers questions about a description without keeping anything between them. find_value reads
 * the file and walks its lines to the first match; the two lookups turn that into an integer or a
 * text. Map_Load_Stateless asks for the name, the two switches and then mark after mark, and stops
 * at the first missing value. Reference_Index_Disagrees puts the same questions to one
 * Description_Index and reports the first answer that differs.
 */
#include "reference/stateless.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "description/description.h"
#include "description/description_index.h"
#include "ini/ini_line.h"
#include "ini/io_ini.h"
#include "io/file.h"

namespace {

// The value of the first entry that matches, from a scan of the file from its top.
std::optional<std::string> find_value(const std::filesystem::path& path, std::string_view section,
                                      std::string_view key) {
  const File file = File_Open(path, "rb");
  std::string bytes;
  // A file that cannot be opened or read answers like one without the entry, so callers see a
  // single kind of missing.
  if (!file || !File_Read_Some(file.get(), INI_FILE_MAX, bytes)) return std::nullopt;
  Ini_Line_Reader reader(bytes);
  // Entries above the first header belong to no section and are passed over.
  bool in_section = false;
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::header) {
      // Set anew at every header: one that does not match closes the section, and a later one that
      // matches opens it again, so the search goes on through repeated sections.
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
  // Only 1 turns the switch on. Any other integer, such as 0 or 2, gives false without setting the
  // map's error, so the caller stops in both cases but only a missing or malformed value counts as
  // an error.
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
  // The order counts: when the first switch is off or unreadable, the second is never asked, and
  // its flag and any error it would raise stay out of the map.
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
          // The table keeps 0 rather than the marker for a missing value. Fields of this mark read
          // before it stay written, but lie past the count.
          coord = 0;
          return map;
        }
      } else {
        std::array<char, INI_LINE_MAX + 1> scratch;  // ends with CR; no more is read
        Ini_Lookup_Text(path, section, key.name, scratch);
        // An empty value looks the same as a missing one here, so either ends the list.
        if (scratch[0] == '\r') return map;
        Ini_Copy_Field(scratch, key.field->of(texts[i]));
      }
    }
    // Raised only once every key of the mark has been read: if mark 2 breaks off, the count stays
    // at 2, for marks 0 and 1.
    map.marks.set_count(i + 1);
  }
  return map;
}

std::optional<std::string> Reference_Index_Disagrees(const std::filesystem::path& path) {
  constexpr std::array<std::string_view, 9> kSections = {"MapInfo",   "GeoMark0",  "GeoMark1",
                                                         "GeoMark2",  "GeoMark3",  "GeoMark4",
                                                         "GeoMark10", "GeoMark12", "GeoMark100"};
  const Description_Index index(path);
  for (const std::string_view section : kSections) {
    const std::size_t s = *Description_Index::section_named(section);
    const auto keys = s == Description_Index::kMapSection
                          ? std::span<const std::string_view>(DESCRIPTION_MAP_KEYS)
                          : std::span<const std::string_view>(DESCRIPTION_MARK_KEY_NAMES);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto answer = index.answer(s, k);
      const std::string asked = "[" + std::string(section) + "] " + std::string(keys[k]);
      std::int32_t stateless = 0;
      Ini_Lookup_Integer(path, section, keys[k], stateless);
      // A missing answer is mapped to INI_NO_VALUE first, so the index having no entry agrees with
      // a lookup that found none or no integer.
      if (stateless != (answer ? Ini_Integer(answer->value) : INI_NO_VALUE)) {
        return asked + " as an integer";
      }
      // A destination with bytes of its own, which a text leaves past its CR.
      std::array<char, INI_LINE_MAX + 1> want, got;
      want.fill('~');
      got.fill('~');
      Ini_Lookup_Text(path, section, keys[k], want);
      if (answer) {
        Ini_Store_Text(answer->value, got);
      } else {
        // Does what Ini_Lookup_Text does without a value: only the first byte changes, and the
        // fill behind it must match too.
        got[0] = '\r';
      }
      if (want != got) return asked + " as a text";
    }
  }
  return std::nullopt;
}
