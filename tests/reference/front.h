// front.h - the converter's tables and functions by their given names.
//
// Single global objects, zero-filled at program start (they take no memory
// until written), and the functions that fill and read them, each a thin
// layer over the core's values (Map_Load, QRLFS_Write, QRLFS_Load). Only the
// tests and the fuzz targets link this front, to hold the names and layouts
// against the core; the commands work on values and carry none of it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

#include "ini/io_ini.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"
#include "reference/stateless.h"

extern std::array<Mark_Coord, MAX_GEOMARK> Mark;
extern std::array<Mark_Text, MAX_GEOMARK> MarkInfo;
extern Map_Settings MyMap;
extern std::uint64_t MAP_GeoMark_ID;  // Map::count() - 1
extern bool onError;                  // Map::error

// Loads the description at path (Map_Load) into the globals above. A second
// call overwrites the marks it read, and the one that ended the list, and
// leaves the rest untouched.
void Load_Map_IniFile(const std::filesystem::path& path);

// Writes the first MAP_GeoMark_ID + 1 marks of Mark and MarkInfo to path
// (QRLFS_Write), printing on standard output and standard error.
bool Write_QRLFS(const std::filesystem::path& path);

// One complete mark as Read_QRLFS keeps it: text record and coordinate entry joined.
struct QRLFS_Entry {
  std::array<char, 32> Name;
  std::array<char, 31> Tel;
  std::array<char, 192> Info;
  std::int32_t X;
  std::int32_t Y;
};

// The marks of the file last loaded by Read_QRLFS; zero-filled at start.
extern std::array<QRLFS_Entry, MAX_GEOMARK> QRLFS;

// Loads the mark file at path (QRLFS_Load) into QRLFS and lists it in
// "output.log" in the current directory (QRLFS_Write_Listing in listing.h),
// replacing an older listing safely. Prints "Read Size <n>\n" on standard
// output when it loads n > 0 marks. A file that cannot be opened or is
// refused writes no listing: an older one stays as it was.
QRLFS_Dump Read_QRLFS(const std::filesystem::path& path);

// The INI lookups by their given names (ini/io_ini.h has their contracts).
void FAT_Read_Ini_File_Int(const std::filesystem::path& path, std::string_view section,
                           std::string_view key, std::int32_t& out);  // Ini_Lookup_Integer
void FAT_Read_Ini_File_Char(const std::filesystem::path& path, std::string_view section,
                            std::string_view key, std::span<char> dst);  // Ini_Lookup_Text
std::int32_t my_atoi(std::string_view text);                             // Ini_Integer
bool comp_str(std::string_view stored, std::string_view wanted);         // Ini_Prefix_Matches
void INI_FixName(std::span<const char> src, std::span<char> dst);        // Ini_Copy_Field

// Removes the file; true when it was removed, false otherwise (for instance
// when it did not exist).
bool FAT_Delete_Ini_File(const std::filesystem::path& path);

// The texts of mark index of a mark file (QRLFS_Read_Texts in qrlfs_file.h).
bool Read_Custom_QRLFS(const std::filesystem::path& path, std::uint64_t index,
                       std::span<char, 32> name, std::span<char, 31> tel,
                       std::span<char, 192> info);
bool Read_Custom_QRLFS(std::FILE* file, std::uint64_t index, std::span<char, 32> name,
                       std::span<char, 31> tel, std::span<char, 192> info);
