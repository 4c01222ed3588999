// control_points.h - where the map picture lies on the earth: control
// points and world files.
//
// Control points come as a CSV with the columns X, Y, Lat and Lon (pixel X,
// pixel Y downward, decimal degrees; any order, any case), or as a
// georeferencer's .points file: a "#CRS: ..." line naming EPSG:4326 or
// EPSG:3857, then mapX,mapY,sourceX,sourceY,enable,... (or pixelX,pixelY)
// with the pixel's Y negative (rows with enable 0 are left out). A world
// file (.pgw, .jgw, .tfw, .wld) is six numbers on six lines (any line end):
// the pixel's size in x, two rotations, its size in y (negative), and the
// x and y of the top-left pixel's centre, in the picture's reference (Web
// Mercator metres or degrees). Every problem is a message at its line; a
// reader that meets an error gives nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/diagnostics.h"
#include "place/place.h"

// A slip a control point may hide (latitude and longitude swapped, say):
// the point as it would be without it, and the words that name it.
struct Control_Slip {
  Place_Control fixed;
  std::string said;  // "latitude and longitude look swapped: 11.5, 48.1 fits as 48.1, 11.5"
};

// Control points in Web Mercator metres, each with its line and the slips it may hide.
struct Control_Set {
  std::vector<Place_Control> points;
  std::vector<std::size_t> lines;
  std::vector<std::vector<Control_Slip>> slips;
};

// How the control points are fitted: the kind (nullopt: Warp_Default_Kind)
// and the root mean square of the residuals above which the fit is a warning.
struct Control_Options {
  std::optional<Warp_Kind> kind;
  double max_rms = 2;
};

// The control points in bytes, the file where.
std::optional<Control_Set> Import_Control_Points(std::string_view bytes, std::string_view where,
                                                 Diagnostics& messages);

// The placement the control points fix (Place_Fit), each point judged by
// the others. Reports at each point's line: its residual and leave-one-out
// error as a note; a point whose leave-one-out error stands out as a
// warning saying where the others put it, or as an error when one of its
// slips puts it there; a point far outside the others' area as an error
// when a slip brings it in, else a warning. On the file: the root mean
// square as a note, a warning above options.max_rms, what a set too small
// cannot check or tell, a fit that mirrors or distorts the picture; a
// degenerate set is an error naming its points.
// When report is given, it gets each point of an accepted set as the page draws it.
struct Control_Judged {
  std::size_t line;
  Plane_Point pixel, fitted;       // its pixel, and where the fit puts it
  double residual;                 // the distance between them
  std::optional<double> left_out;  // how far from where the others put it
  bool off;                        // named in a warning
};
std::optional<Placement> Import_Fit_Control(const Control_Set& set, const Control_Options& options,
                                            std::string_view where, Diagnostics& messages,
                                            std::vector<Control_Judged>* report = nullptr);

// The placement a world file in bytes gives, for a picture in plane.
std::optional<Placement> Import_World_File(std::string_view bytes, Place_Plane plane,
                                           std::string_view where, Diagnostics& messages);
