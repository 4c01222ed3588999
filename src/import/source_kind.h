// source_kind.h - which reader a file of marks needs, told by its content.
#pragma once

#include <string_view>

enum class Import_Kind { csv, geojson, gpx, kml };

// The kind of the file at path whose bytes these are: JSON is GeoJSON, XML
// is GPX or KML by its root element, anything else a CSV. The extension
// (.geojson, .json, .gpx, .kml) decides only what the content leaves open:
// an XML file whose root is neither.
Import_Kind Import_Kind_Of(std::string_view bytes, std::string_view path);

// The kind's name in messages ("GeoJSON").
std::string_view Import_Kind_Name(Import_Kind kind);
