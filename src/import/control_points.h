// control_points.h - where the map picture lies on the earth: control
// points and world files.
//
// Control points come as a CSV with the columns X, Y, Lat and Lon (pixel X,
// pixel Y downward, decimal degrees; any order, any case), or as a
// georeferencer's .points file: a "#CRS: ..." line naming EPSG:4326 or
// EPSG:3857, then mapX,mapY,pixelX,pixelY,enable,... with pixelY negative
// (rows with enable 0 are left out). A world file (.pgw, .jgw, .tfw, .wld)
// is six numbers on six lines: the pixel's size in x, two rotations, its
// size in y (negative), and the x and y of the top-left pixel's centre, in
// the picture's reference (Web Mercator metres or degrees). Every problem
// is a message at its line; a reader that meets an error gives nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "io/diagnostics.h"
#include "place/place.h"

// Control points in Web Mercator metres, each with its line.
struct Control_Set {
  std::vector<Place_Control> points;
  std::vector<std::size_t> lines;
};

// The control points in bytes, the file where.
std::optional<Control_Set> Import_Control_Points(std::string_view bytes, std::string_view where,
                                                 Diagnostics& messages);

// The placement the control points fix (Place_Fit). Reports, at each
// point's line: with more points than the transform needs, the residual as
// a note and the root mean square as a note on the file; a point far off
// the others (Place_Outliers) as a warning; a degenerate set as an error.
std::optional<Placement> Import_Fit_Control(const Control_Set& set, std::string_view where,
                                            Diagnostics& messages);

// The placement a world file in bytes gives, for a picture in plane.
std::optional<Placement> Import_World_File(std::string_view bytes, Place_Plane plane,
                                           std::string_view where, Diagnostics& messages);
