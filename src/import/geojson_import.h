// geojson_import.h - marks from a GeoJSON file (RFC 7946), as a GIS or a
// web map exports them.
//
// Each Feature with a Point geometry is a mark, in file order: its
// coordinates [longitude, latitude] its place, to be placed on the picture
// (imported.h); its properties name (or title) the Name, tel (or phone,
// telephone) the Tel, info (or description, desc) the Info, any case,
// strings or numbers. A file that is one Feature, or one Point, is one
// mark. Features with other geometries, or none, are skipped with one note
// that counts them. The file is read as it comes (no tree of it is built),
// nested at most 64 deep; any error names its line, and refuses the file.
#pragma once

#include <string_view>

#include "import/builder.h"

void Import_Geojson(std::string_view bytes, Import_Builder& into);
