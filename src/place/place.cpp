/*
 * Carries points between latitude and longitude and the pixels of a map picture, in both
 * directions. Going there, a point is first put into the placement's plane, by Mercator or as
 * plain degrees, and then warped; coming back, the two steps are undone in reverse order. Rounding
 * to a whole pixel is a separate last step.
 */
#include "place/place.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "marks/rules.h"

namespace {

constexpr double kEarthRadius = 6378137.0;  // metres, the sphere of Web Mercator
constexpr double kRadians = std::numbers::pi / 180.0;

}  // namespace

bool Place_Geo_Holds(Geo_Point at) {
  return std::isfinite(at.lat) && std::isfinite(at.lon) && std::abs(at.lat) <= PLACE_MAX_LATITUDE &&
         std::abs(at.lon) <= 180.0;
}

std::string Place_Beyond_Words(Geo_Point at) {
  // A latitude of 120 with a longitude of 48 gets the hint, because exchanging them would give a
  // possible latitude; with a longitude of 100 it would not.
  return std::string(
             " beyond what a map picture can show (latitude within \u00b185.0511\u00b0, longitude "
             "within \u00b1180\u00b0)") +
         (std::abs(at.lat) > 90 && std::abs(at.lon) <= 90 ? ": are latitude and longitude swapped?"
                                                          : "");
}

Plane_Point Place_Mercator(Geo_Point at) {
  return {kEarthRadius * at.lon * kRadians, kEarthRadius * std::asinh(std::tan(at.lat * kRadians))};
}

Geo_Point Place_Geographic(Plane_Point metres) {
  return {std::atan(std::sinh(metres.y / kEarthRadius)) / kRadians,
          metres.x / kEarthRadius / kRadians};
}

Placement Place_Affine_Placement(Place_Plane plane, const Place_Affine& to_pixels) {
  const Place_Warp warp = Place_Warp::of(to_pixels);
  return {plane, warp, Warp_Inverse(warp)};
}

Plane_Point Place_Pixel(const Placement& placement, Geo_Point at) {
  // In the plane of degrees x is the longitude and y the latitude, the reverse of Geo_Point's
  // order; Place_Geo turns them round again.
  const Plane_Point plane =
      placement.plane == Place_Plane::mercator ? Place_Mercator(at) : Plane_Point{at.lon, at.lat};
  return placement.to_pixels.apply(plane);
}

std::optional<Geo_Point> Place_Geo(const Placement& placement, Plane_Point pixel) {
  if (!placement.to_plane) return std::nullopt;
  const Plane_Point plane = placement.to_plane->apply(pixel);
  if (!std::isfinite(plane.x) || !std::isfinite(plane.y)) return std::nullopt;
  if (placement.plane == Place_Plane::degrees) return Geo_Point{plane.y, plane.x};
  return Place_Geographic(plane);
}

std::optional<std::array<std::int32_t, 2>> Place_Nearest_Pixel(Plane_Point p) {
  constexpr double kLimit = 2147483647.0;
  const double x = std::round(p.x), y = std::round(p.y);
  // The test is written so that NaN fails it too, and it comes before the casts because converting
  // a double outside the range of int32 is undefined.
  if (!(std::abs(x) <= kLimit && std::abs(y) <= kLimit)) return std::nullopt;
  const std::array<std::int32_t, 2> pixel{static_cast<std::int32_t>(x),
                                          static_cast<std::int32_t>(y)};
  if (!Rules_Coordinate_Holds(pixel[0]) || !Rules_Coordinate_Holds(pixel[1])) return std::nullopt;
  return pixel;
}
