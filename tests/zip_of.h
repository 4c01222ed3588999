// zip_of.h - ZIP archives made in memory, for the tests and the fuzz targets.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <utility>

// A ZIP archive of entries (name, bytes) as a spreadsheet program packs its
// workbook: each deflated (stored when deflated is false), with its CRC,
// and the central directory after them.
std::string zip_of(std::span<const std::pair<std::string, std::string>> entries,
                   bool deflated = true);
inline std::string zip_of(std::initializer_list<std::pair<std::string, std::string>> entries,
                          bool deflated = true) {
  return zip_of(std::span(entries.begin(), entries.size()), deflated);
}
