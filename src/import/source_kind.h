// source_kind.h - which reader a file of marks needs, told by its content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Import_Kind { csv, geojson, gpx, kml, kmz, xlsx, ods, flat_ods, description };

// The kind of the file at path whose bytes these are: a ZIP archive is a
// KMZ, an Excel or an OpenDocument workbook by its entries' names (it is
// one no reader here takes, Import_Packed_File, when it is none of them), a
// text that starts with a section header is a map description, JSON is
// GeoJSON, XML is GPX or KML by its root element (or a spreadsheet saved
// as flat OpenDocument XML, .fods), anything else a CSV. The extension
// (.geojson, .json, .gpx, .kml) decides only what the content leaves open:
// an XML file whose root is neither.
Import_Kind Import_Kind_Of(std::string_view bytes, std::string_view path);

// What a file whose bytes these are is, when it is a packed file that no
// reader here takes (an Excel 97-2003 workbook, a ZIP archive of something
// else), with what to give instead, as a message; nullopt for anything else.
std::optional<std::string> Import_Packed_File(std::string_view bytes);

// The kind's name in messages ("GeoJSON").
std::string_view Import_Kind_Name(Import_Kind kind);
