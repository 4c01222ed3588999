// description_import.h - the marks of a map description, renumbered.
//
// A description whose sections stand out of order, or with a number
// missing (a [GeoMark5] deleted by hand), ends its marks at the first gap
// when converted. Read as a source, each [GeoMark<n>] section is a mark,
// the sections in the order of their numbers whatever their order in the
// file, and the description written renumbered from 0 keeps them all. Each
// key is read as the converter reads it in its section (the first entry
// whose key starts with its name); MAP_NAME of [MapInfo] names the map.
//
// Errors, at their lines: a section without X or Y, or whose X or Y is no
// integer. A section whose number stands twice is read once, the first,
// with a warning at the other; a note says how many were renumbered.
#pragma once

#include <string_view>

#include "import/builder.h"

// Whether bytes are a map description: a first line that is a section
// header, after blank lines and comments.
bool Import_Is_Description(std::string_view bytes);

void Import_Description(std::string_view bytes, Import_Builder& into);
