/*
 * Fits and applies the transform between geographic points and picture pixels. A point goes
 * through the placement's plane (Web Mercator metres or plain degrees) and then an affine
 * transform; the way back undoes both steps in reverse order. Place_Fit makes that transform from
 * control points given in plane coordinates, after refusing repeated points, and its residuals are
 * the input Place_Outliers expects. The functions share no state, and what cannot be computed
 * comes back as nullopt or as a reason with the indexes at fault.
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

// The similarity that takes two plane points onto two pixels; nullopt when
// the plane points are one. Pixels' Y runs down where the plane's runs up,
// so the fit is made against (x, -y) and turned back.
std::optional<Place_Affine> similarity(const Place_Control& p, const Place_Control& q) {
  const double mx = q.plane.x - p.plane.x, my = q.plane.y - p.plane.y;
  const double px = q.pixel.x - p.pixel.x, py = -(q.pixel.y - p.pixel.y);
  const double norm = mx * mx + my * my;
  if (norm == 0) return std::nullopt;
  // w = (px + i py) / (mx + i my): scale and rotation as one complex number.
  const double a = (px * mx + py * my) / norm, b = (py * mx - px * my) / norm;
  // The shift is what is left over at p, so p lands on its pixel; scale and rotation then carry q
  // onto its own.
  const double tx = p.pixel.x - (a * p.plane.x - b * p.plane.y);
  const double ty = -p.pixel.y - (b * p.plane.x + a * p.plane.y);
  // The fit gave -y', so the second row changes sign: plane (0,0) and (10,10) onto pixels (0,0)
  // and (10,-10) give a = 1, b = 0, thus x' = x and y' = -y.
  return Place_Affine{a, -b, tx, -b, -a, -ty};
}

// The affine transform nearest to the points by least squares, from
// coordinates centred on their mean; nullopt when they stand on one line.
std::optional<Place_Affine> affine(std::span<const Place_Control> points) {
  const auto n = static_cast<double>(points.size());
  Plane_Point m{0, 0}, p{0, 0};
  for (const Place_Control& point : points) {
    m = {m.x + point.plane.x / n, m.y + point.plane.y / n};
    p = {p.x + point.pixel.x / n, p.y + point.pixel.y / n};
  }
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (const Place_Control& point : points) {
    const double x = point.plane.x - m.x, y = point.plane.y - m.y;
    const double u = point.pixel.x - p.x, v = point.pixel.y - p.y;
    sxx += x * x, sxy += x * y, syy += y * y;
    sxu += x * u, syu += y * u, sxv += x * v, syv += y * v;
  }
  // Determinant of the normal equations: 0 when the points share one line, and at most sxx * syy.
  // The negated comparison below also turns away a NaN.
  const double det = sxx * syy - sxy * sxy;
  // Relative to the spread, so that the test does not depend on the units.
  if (!(det > 1e-12 * sxx * syy)) return std::nullopt;
  Place_Affine t;
  t.a = (sxu * syy - syu * sxy) / det;
  t.b = (syu * sxx - sxu * sxy) / det;
  t.d = (sxv * syy - syv * sxy) / det;
  t.e = (syv * sxx - sxv * sxy) / det;
  // The fit maps the mean of the plane points onto the mean of the pixels, which gives the
  // constant terms.
  t.c = p.x - t.a * m.x - t.b * m.y;
  t.f = p.y - t.d * m.x - t.e * m.y;
  return t;
}

// Two points that repeat a plane point or a pixel, if any: a control point
// written twice, or one place given two meanings.
std::optional<std::pair<std::size_t, std::size_t>> repeated(std::span<const Place_Control> points,
                                                            std::string& why) {
  for (const bool pixels : {false, true}) {
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto at = [&](std::size_t i) {
      const Plane_Point q = pixels ? points[i].pixel : points[i].plane;
      return std::pair(q.x, q.y);
    };
    // Equal points end up side by side, and the index breaks the tie, so the pair comes back with
    // the lower index first.
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
      return std::pair(at(i), i) < std::pair(at(j), j);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
      if (at(order[k]) == at(order[k - 1])) {
        why = pixels ? "they give the same pixel" : "they give the same place";
        return std::pair(order[k - 1], order[k]);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool Place_Geo_Holds(Geo_Point at) {
  return std::isfinite(at.lat) && std::isfinite(at.lon) && std::abs(at.lat) <= PLACE_MAX_LATITUDE &&
         std::abs(at.lon) <= 180.0;
}

Plane_Point Place_Mercator(Geo_Point at) {
  return {kEarthRadius * at.lon * kRadians, kEarthRadius * std::asinh(std::tan(at.lat * kRadians))};
}

Geo_Point Place_Geographic(Plane_Point metres) {
  return {std::atan(std::sinh(metres.y / kEarthRadius)) / kRadians,
          metres.x / kEarthRadius / kRadians};
}

std::optional<Place_Affine> Place_Affine::inverse() const {
  const double det = a * e - b * d;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  // The linear part is inverted first, then the shift is sent through it: x' = 2x + 10, y' = -2y +
  // 20 has det = -4 and gives back x = 0.5x' - 5, y = -0.5y' + 10.
  Place_Affine t{e / det, -b / det, 0, -d / det, a / det, 0};
  t.c = -(t.a * c + t.b * f);
  t.f = -(t.d * c + t.e * f);
  return t;
}

Plane_Point Place_Pixel(const Placement& placement, Geo_Point at) {
  const Plane_Point plane =
      placement.plane == Place_Plane::mercator ? Place_Mercator(at) : Plane_Point{at.lon, at.lat};
  return placement.to_pixels.apply(plane);
}

std::optional<Geo_Point> Place_Geo(const Placement& placement, Plane_Point pixel) {
  const auto back = placement.to_pixels.inverse();
  if (!back) return std::nullopt;
  const Plane_Point plane = back->apply(pixel);
  // In degrees the plane's x is the longitude and y the latitude, the reverse of Geo_Point's
  // order.
  if (placement.plane == Place_Plane::degrees) return Geo_Point{plane.y, plane.x};
  return Place_Geographic(plane);
}

Place_Fit_Result Place_Fit(std::span<const Place_Control> points) {
  Place_Fit_Result result;
  if (points.size() < 2) {
    result.why = "at least two control points are needed";
    for (std::size_t i = 0; i < points.size(); ++i) result.faulty.push_back(i);
    return result;
  }
  // Checked before the fit: two points on one pixel would otherwise fit with scale 0, and here the
  // exact pair can be named.
  if (const auto pair = repeated(points, result.why)) {
    result.faulty = {pair->first, pair->second};
    return result;
  }
  result.to_pixels = points.size() == 2 ? similarity(points[0], points[1]) : affine(points);
  if (!result.to_pixels) {
    result.why = "they stand on one line, which fixes no picture";
    for (std::size_t i = 0; i < points.size(); ++i) result.faulty.push_back(i);
    return result;
  }
  double squares = 0;
  for (const Place_Control& point : points) {
    const Plane_Point at = result.to_pixels->apply(point.plane);
    result.residuals.push_back(std::hypot(at.x - point.pixel.x, at.y - point.pixel.y));
    squares += result.residuals.back() * result.residuals.back();
  }
  result.rms = std::sqrt(squares / static_cast<double>(points.size()));
  return result;
}

std::vector<std::size_t> Place_Outliers(std::span<const double> residuals) {
  std::vector<std::size_t> outliers;
  if (residuals.size() < 3) return outliers;
  double squares = 0;
  for (const double r : residuals) squares += r * r;
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    const double r = residuals[i];
    // Root mean square of the other residuals, so that a large one does not hide itself: of 1, 1,
    // 10 the last is held against sqrt(2/2) = 1 and reported, the first against sqrt(101/2), about
    // 7.1, and not. max() catches a difference that rounding took below zero.
    const double others =
        std::sqrt(std::max(0.0, squares - r * r) / static_cast<double>(residuals.size() - 1));
    if (r > 3 * others && r > 2) outliers.push_back(i);
  }
  return outliers;
}

std::optional<std::array<std::int32_t, 2>> Place_Nearest_Pixel(Plane_Point p) {
  constexpr double kLimit = 2147483647.0;
  const double x = std::round(p.x), y = std::round(p.y);
  // Tested before the cast, which is undefined outside the int32 range; the negated form also
  // refuses NaN, and the symmetric limit leaves out -2147483648.
  if (!(std::abs(x) <= kLimit && std::abs(y) <= kLimit)) return std::nullopt;
  const std::array<std::int32_t, 2> pixel{static_cast<std::int32_t>(x),
                                          static_cast<std::int32_t>(y)};
  if (!Rules_Coordinate_Holds(pixel[0]) || !Rules_Coordinate_Holds(pixel[1])) return std::nullopt;
  return pixel;
}
