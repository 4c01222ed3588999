// placing.h - the marks of an import put on the map picture, and checked against it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "import/imported.h"
#include "import/mark_texts.h"
#include "io/diagnostics.h"
#include "place/picture.h"
#include "place/place.h"

// The pixel nearest to where placement takes the point at, a mark's at
// line. An error there, and the pixel 0, 0, for a point beyond what a map
// picture can show, or a pixel beyond what a mark can hold.
Mark_Coord Import_Place_Point(Geo_Point at, const Placement& placement, std::size_t line,
                              const Import_Messages& messages);

// A warning at its line for each mark outside the picture, with the X/Y it
// got; with the placement that put it there (null for marks given as X/Y),
// also where it would land with latitude and longitude swapped, when that
// is inside.
void Import_Check_Picture(const Imported& imported, const Placement* placement,
                          Picture_Size picture, Diagnostics& messages);

// The centre of a line (its vertices' mean) or of a shape's outer ring
// (shape: its area's centroid, in degrees, as a small area lies nearly flat;
// the mean where it has no area). points is not empty.
Geo_Point Import_Centre(std::span<const Geo_Point> points, bool shape);

// A note for each mark whose name was cut to its field and then equals
// another mark's: the cut, not the source, made them one.
void Import_Check_Cut_Names(const Imported& imported, Diagnostics& messages);
