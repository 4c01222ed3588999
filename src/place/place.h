// place.h - from latitude and longitude to the pixels of one map picture.
//
// A mark found on a GPS unit or a web map has a latitude and a longitude in
// degrees (WGS 84); the device needs X/Y in the pixels of the map picture,
// X to the right and Y downward. A Placement takes a point there in two
// steps: into the plane of the picture's reference (Web Mercator metres,
// EPSG:3857, or the degrees themselves, EPSG:4326, as a world file may
// say), then by an affine transform into pixels. The transform comes from a
// world file, or from control points fitted by least squares (Place_Fit).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct Geo_Point {
  double lat;  // degrees, north positive
  double lon;  // degrees, east positive
};

struct Plane_Point {
  double x;
  double y;
};

// The largest latitude Web Mercator holds: the square world's edge.
inline constexpr double PLACE_MAX_LATITUDE = 85.0511287798066;

// Whether a point lies where a map picture can show it: |lat| within
// PLACE_MAX_LATITUDE and |lon| within 180.
bool Place_Geo_Holds(Geo_Point at);

// Web Mercator (EPSG:3857) metres of a point that Place_Geo_Holds, and back.
Plane_Point Place_Mercator(Geo_Point at);
Geo_Point Place_Geographic(Plane_Point metres);

// x' = a x + b y + c,  y' = d x + e y + f.
struct Place_Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

  Plane_Point apply(Plane_Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  // The transform that undoes this one; nullopt when it folds the plane onto a line.
  std::optional<Place_Affine> inverse() const;
};

// The plane a placement starts from.
enum class Place_Plane { mercator, degrees };

struct Placement {
  Place_Plane plane = Place_Plane::mercator;
  Place_Affine to_pixels;  // from the plane to pixels, Y downward
};

// Where at lands in the picture, in pixels (not yet rounded).
Plane_Point Place_Pixel(const Placement& placement, Geo_Point at);
// The point that lands at pixel; nullopt when the placement cannot be undone.
std::optional<Geo_Point> Place_Geo(const Placement& placement, Plane_Point pixel);

// One control point: where it is in the plane, and the pixel it must land on.
struct Place_Control {
  Plane_Point plane;
  Plane_Point pixel;
};

// The least-squares fit of control points: two give a similarity (scale,
// rotation and shift, keeping the picture's Y downward against the plane's
// Y upward), three or more an affine transform.
struct Place_Fit_Result {
  std::optional<Place_Affine> to_pixels;  // nullopt: the points are degenerate
  // For a degenerate set: the indexes of the points at fault (two that
  // repeat a place, or all of them when they stand on one line), and why.
  std::vector<std::size_t> faulty;
  std::string why;
  // Each point's distance in pixels from where the fit puts it, and their
  // root mean square; all zero when the points fix the transform exactly.
  std::vector<double> residuals;
  double rms = 0;
};
Place_Fit_Result Place_Fit(std::span<const Place_Control> points);

// Of points with residuals, those the fit does not trust: more than three
// times the root mean square of the other residuals away, and more than
// two pixels. Meaningful only with more points than the transform needs.
std::vector<std::size_t> Place_Outliers(std::span<const double> residuals);

// The pixel nearest to p, when it is a coordinate a mark can hold.
std::optional<std::array<std::int32_t, 2>> Place_Nearest_Pixel(Plane_Point p);
