// stateless.h - the description read the slowest plain way, as the
// reference the converter's loader is held against.
//
// Each lookup opens the file and scans it from its top, following the rules
// of ini/io_ini.h through the same line reader and classifier; the load asks
// its questions one lookup at a time in the description's order
// (description/description.h). Quadratic in the number of marks: for
// differential tests, fuzz targets and benchmarks, never for the commands.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/diagnostics.h"
#include "map/map.h"

// Looks up (section, key) in the file at path and stores the value as an
// integer in out, or INI_NO_VALUE: the file cannot be opened, no entry
// matches, or the value is not a decimal integer.
void Ini_Lookup_Integer(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::int32_t& out);

// Looks up (section, key) in the file at path and stores the value into dst
// as Ini_Store_Text does. Without a value (no file, no entry) dst[0] becomes
// CR and the rest of dst is left alone: an empty value looks exactly like a
// missing one. Does nothing when dst is empty.
void Ini_Lookup_Text(const std::filesystem::path& path, std::string_view section,
                     std::string_view key, std::span<char> dst);

// The map Map_Load makes of the description at path, asked through the lookups above.
Map Map_Load_Stateless(const std::filesystem::path& path);

// The first question the loader asks of [MapInfo], [GeoMark0] to [GeoMark4],
// [GeoMark10], [GeoMark12] and [GeoMark100] (the sections that share the
// starts of their names) that the index of one scan (Description_Index)
// answers otherwise than the lookups above, as "[GeoMark1] X as an
// integer"; nullopt when every answer agrees.
std::optional<std::string> Reference_Index_Disagrees(const std::filesystem::path& path);

// The tables of a map's first N marks and its settings, compared field by
// field (padding bytes carry nothing): what the differential tests hold
// two loads to.
template <std::size_t N>
struct Reference_Tables {
  std::array<Mark_Coord, N> coords;
  std::array<Mark_Text, N> texts;
  Map_Settings map;
  std::uint64_t last;
  bool error;

  bool operator==(const Reference_Tables& o) const {
    return std::memcmp(coords.data(), o.coords.data(), sizeof coords) == 0 &&
           std::memcmp(texts.data(), o.texts.data(), sizeof texts) == 0 &&
           map.MapName == o.map.MapName && map.B == o.map.B && map.GeoMark == o.map.GeoMark &&
           last == o.last && error == o.error;
  }
};

template <std::size_t N>
Reference_Tables<N> Reference_Tables_Of(const Map& map) {
  Reference_Tables<N> t{};
  std::copy_n(map.marks.all_coords().begin(), N, t.coords.begin());
  std::copy_n(map.marks.all_texts().begin(), N, t.texts.begin());
  t.map = map.settings;
  t.last = map.count() - 1;
  t.error = map.error;
  return t;
}

// The load of the description at path with its report on, which must not change the map.
template <std::size_t N>
Reference_Tables<N> Reference_Load_Reporting(const std::filesystem::path& path) {
  Diagnostics messages;
  return Reference_Tables_Of<N>(Map_Load(path, &messages));
}
