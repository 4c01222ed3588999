// place.h - from latitude and longitude to the pixels of one map picture.
//
// A mark found on a GPS unit or a web map has a latitude and a longitude in
// degrees (WGS 84); the device needs X/Y in the pixels of the map picture,
// X to the right and Y downward. A Placement takes a point there in two
// steps: into the plane of the picture's reference (Web Mercator metres,
// EPSG:3857, or the degrees themselves, EPSG:4326, as a world file may
// say), then by a warp into pixels (place/warp.h). The warp comes from a
// world file, or from control points fitted to it (Place_Fit).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "place/warp.h"

struct Geo_Point {
  double lat;  // degrees, north positive
  double lon;  // degrees, east positive
};

// The largest latitude Web Mercator holds: the square world's edge.
inline constexpr double PLACE_MAX_LATITUDE = 85.0511287798066;

// Whether a point lies where a map picture can show it: |lat| within
// PLACE_MAX_LATITUDE and |lon| within 180.
bool Place_Geo_Holds(Geo_Point at);

// Why at is not such a point, in the words that follow its subject ("... lies"):
// " beyond what a map picture can show (...)", and whether its latitude and
// longitude look swapped.
std::string Place_Beyond_Words(Geo_Point at);

// Web Mercator (EPSG:3857) metres of a point that Place_Geo_Holds, and back.
Plane_Point Place_Mercator(Geo_Point at);
Geo_Point Place_Geographic(Plane_Point metres);

// The plane a placement starts from.
enum class Place_Plane { mercator, degrees };

struct Placement {
  Place_Plane plane = Place_Plane::mercator;
  Place_Warp to_pixels;                // from the plane to pixels, Y downward
  std::optional<Place_Warp> to_plane;  // the way back; nullopt when there is none
};

// The placement an affine transform from the plane to pixels gives.
Placement Place_Affine_Placement(Place_Plane plane, const Place_Affine& to_pixels);

// Where at lands in the picture, in pixels (not yet rounded).
Plane_Point Place_Pixel(const Placement& placement, Geo_Point at);
// The point that lands at pixel; nullopt when the placement cannot be undone.
std::optional<Geo_Point> Place_Geo(const Placement& placement, Plane_Point pixel);

// The pixel nearest to p, when it is a coordinate a mark can hold.
std::optional<std::array<std::int32_t, 2>> Place_Nearest_Pixel(Plane_Point p);
