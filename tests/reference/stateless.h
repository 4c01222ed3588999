// stateless.h - the description read the slowest plain way, as the
// reference the converter's loader is held against.
//
// Each lookup opens the file and scans it from its top, following the rules
// of ini/io_ini.h through the same line reader and classifier; the load asks
// its questions one lookup at a time in the description's order
// (description/description.h). Quadratic in the number of marks: for
// differential tests, fuzz targets and benchmarks, never for the commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
