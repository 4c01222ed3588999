// The warps and their fit: each kind finds a known transform again, its
// way back returns, the leave-one-out errors agree with fitting the others
// anew, and GDAL's gdaltransform agrees on the bending kinds.
#include "place/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "place/place.h"
#include "support.h"

namespace {

using Truth = std::function<Plane_Point(Plane_Point)>;

// Metres of a town to pixels, Y flipped, sheared a little when asked.
Place_Affine town(bool sheared) {
  // Pixels per metre and radians: a pixel covers about 8.3 m.
  const double scale = 0.12, turn = 0.3;
  Place_Affine t{scale * std::cos(turn), scale * std::sin(turn),  -1.2e6 * scale,
                 scale * std::sin(turn), -scale * std::cos(turn), 6.1e6 * scale};
  // Each metre north now adds 0.012 px more to x. The axes no longer stand square, so a similarity
  // cannot hold this transform, but an affine can.
  if (sheared) t.b += 0.1 * scale;
  return t;
}

// A known transform of each kind, built on the town's.
Truth truth(Warp_Kind kind) {
  // The lambdas below capture these by value, because the function they end up in outlives this
  // call.
  const Place_Affine similar = town(false), sheared = town(true);
  switch (kind) {
    case Warp_Kind::similarity:
      return [similar](Plane_Point p) { return similar.apply(p); };
    case Warp_Kind::projective:
      // The picture photographed at an angle: a perspective on the pixels.
      return [sheared](Plane_Point p) {
        const Plane_Point q = sheared.apply(p);
        // Both pixel coordinates are divided by the same linear expression, which is the form a
        // projective warp has, so its fit can find this transform exactly.
        const double w = 1 + 1.5e-4 * q.x - 0.8e-4 * q.y;
        return Plane_Point{q.x / w, q.y / w};
      };
    case Warp_Kind::polynomial2:
    case Warp_Kind::tps:
      // An old map, bent: quadratic in the pixels, so quadratic in the metres.
      return [sheared](Plane_Point p) {
        const Plane_Point q = sheared.apply(p);
        return Plane_Point{q.x + 4e-5 * q.x * q.x - 2e-5 * q.x * q.y, q.y + 3e-5 * q.y * q.y};
      };
    default:
      return [sheared](Plane_Point p) { return sheared.apply(p); };
  }
}

// Places spread over the town, in metres.
std::vector<Plane_Point> places(std::size_t n, unsigned seed) {
  // A fixed seed gives the same places on every run. Within the braces below, latitude is drawn
  // before longitude, as a braced list is evaluated left to right.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> lat(48.10, 48.16), lon(11.50, 11.62);
  std::vector<Plane_Point> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(Place_Mercator({lat(random), lon(random)}));
  return out;
}

// Pairs each place in metres with its pixel under t. The noise is the standard deviation in pixels
// on each axis, and 0 leaves the pairs exact.
std::vector<Place_Control> controls(const Truth& t, std::size_t n, double noise, unsigned seed) {
  // Another seed than the places get, so that the jitter does not come from the same random
  // sequence as the coordinates.
  std::mt19937 random(seed + 1000);
  // A normal distribution needs a deviation above zero, so 1 stands in when there is no noise, and
  // nothing is drawn from it then.
  std::normal_distribution<double> jitter(0, noise > 0 ? noise : 1);
  std::vector<Place_Control> points;
  for (const Plane_Point& m : places(n, seed)) {
    Plane_Point p = t(m);
    if (noise > 0) p = {p.x + jitter(random), p.y + jitter(random)};
    points.push_back({m, p});
  }
  return points;
}

// In pixels or metres, whichever both points are in.
double distance(Plane_Point a, Plane_Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(Warp, EachKindFindsAKnownTransformAgainAndItsWayBack) {
  struct Case {
    Warp_Kind kind;
    Warp_Kind truth;
    std::size_t points;
  };
  // Each point gives two equations, so 4 unknowns need 2 points for a similarity, 6 need 3 for an
  // affine, 8 need 4 for a projective and 12 need 6 for the polynomial. The spline is tried on an
  // affine truth, which it reproduces everywhere; a bent one it would only approximate between its
  // points.
  for (const Case c :
       {Case{Warp_Kind::similarity, Warp_Kind::similarity, 2},
        Case{Warp_Kind::similarity, Warp_Kind::similarity, 12},
        Case{Warp_Kind::affine, Warp_Kind::affine, 3},
        Case{Warp_Kind::affine, Warp_Kind::affine, 40},
        Case{Warp_Kind::projective, Warp_Kind::projective, 4},
        Case{Warp_Kind::projective, Warp_Kind::projective, 25},
        Case{Warp_Kind::polynomial2, Warp_Kind::polynomial2, 6},
        Case{Warp_Kind::polynomial2, Warp_Kind::polynomial2, 30},
        Case{Warp_Kind::tps, Warp_Kind::affine, 3}, Case{Warp_Kind::tps, Warp_Kind::affine, 30}}) {
    const std::string what =
        std::string(Warp_Info(c.kind).name) + " on " + std::to_string(c.points) + " points";
    const Truth t = truth(c.truth);
    const auto points = controls(t, c.points, 0, 7);
    const Place_Fit_Result fit = Place_Fit(points, c.kind);
    ASSERT_TRUE(fit.to_pixels && fit.to_plane) << what << ": " << fit.why;
    // Exact points leave no residual but rounding. This alone proves little at the smallest
    // counts, where the warp passes through its points anyway, hence the other places checked
    // below.
    EXPECT_LT(fit.rms, 1e-6) << what;
    // Anywhere in the town, the fit puts a place where the transform does, and back.
    for (const Plane_Point& m : places(200, 99)) {
      const Plane_Point pixel = fit.to_pixels->apply(m);
      ASSERT_LT(distance(pixel, t(m)), 0.05) << what;
      // Back within what 0.05 px is on the ground.
      ASSERT_LT(distance(fit.to_plane->apply(t(m)), m), 0.05 / 0.12) << what;
    }
  }
}

TEST(Warp, LeaveOneOutAgreesWithFittingTheOthersAnew) {
  for (const Warp_Kind kind : {Warp_Kind::similarity, Warp_Kind::affine, Warp_Kind::projective,
                               Warp_Kind::polynomial2, Warp_Kind::tps}) {
    const std::size_t least = Warp_Info(kind).least;
    for (const std::size_t n : {least, least + 1, least + 5}) {
      // A quadratic truth with 1.5 px of noise fits none of the kinds exactly, so leaving a point
      // out really changes the result.
      auto points = controls(truth(Warp_Kind::polynomial2), n, 1.5, static_cast<unsigned>(n));
      // One gross outlier pulls the fit towards itself, so the answer with it and the answer
      // without it lie clearly apart.
      points[n / 2].pixel.x += 20;
      const Place_Fit_Result fit = Place_Fit(points, kind);
      ASSERT_TRUE(fit.to_pixels) << fit.why;
      for (std::size_t i = 0; i < n; ++i) {
        std::vector<Place_Control> others = points;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
        const Place_Fit_Result without = Place_Fit(others, kind);
        const std::string what = std::string(Warp_Info(kind).name) + ", " + std::to_string(n) +
                                 " points, point " + std::to_string(i);
        // With the fewest points a kind takes, the others are one too few to fit.
        if (n == least) {
          // The others do not fix the kind: nothing to say.
          EXPECT_FALSE(fit.others_put[i]) << what;
          EXPECT_FALSE(without.to_pixels) << what;
          continue;
        }
        ASSERT_TRUE(without.to_pixels && fit.others_put[i]) << what;
        // Where the fit that never saw point i puts its place. The leave-one-out error is the
        // distance from there to the pixel the point was given.
        const Plane_Point expected = without.to_pixels->apply(points[i].plane);
        EXPECT_LT(distance(*fit.others_put[i], expected), 1e-4) << what;
        EXPECT_NEAR(*Place_Leave_One_Out(fit, points, i), distance(expected, points[i].pixel), 1e-4)
            << what;
      }
    }
  }
}

// Checks every seventh point, 0 to 56, against a full refit. The bound is 0.01 px, not the 1e-4 px
// used for the small sets: a projective warp is a quotient, so its fit is not linear in its
// coefficients and a step along derivatives only comes close to the refit.
TEST(Warp, ALargeProjectiveSetLeavesOneOutFromItsDerivativesAlmostExactly) {
  const auto points = controls(truth(Warp_Kind::projective), 60, 0.5, 11);
  const Place_Fit_Result fit = Place_Fit(points, Warp_Kind::projective);
  ASSERT_TRUE(fit.to_pixels) << fit.why;
  for (std::size_t i = 0; i < points.size(); i += 7) {
    std::vector<Place_Control> others = points;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    const Place_Fit_Result without = Place_Fit(others, Warp_Kind::projective);
    ASSERT_TRUE(without.to_pixels && fit.others_put[i]);
    EXPECT_LT(distance(*fit.others_put[i], without.to_pixels->apply(points[i].plane)), 0.01)
        << "point " << i;
  }
}

// The residuals of the least-squares affine fit worked out another way: the
// normal equations in long double over the raw coordinates, by elimination.
std::vector<double> independent_residuals(const std::vector<Place_Control>& points) {
  // Sums of products of the rows (x, y, 1), one matrix for both pixel axes. The town spans some 13
  // km by 10 km at coordinates in the millions, so the columns are nearly proportional and
  // squaring them costs digits; long double gives room for that where it is wider than double.
  std::array<std::array<long double, 3>, 3> n{};
  std::array<long double, 3> bx{}, by{};
  for (const Place_Control& p : points) {
    const std::array<long double, 3> row{p.plane.x, p.plane.y, 1};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) n[i][j] += row[i] * row[j];
      bx[i] += row[i] * p.pixel.x;
      by[i] += row[i] * p.pixel.y;
    }
  }
  // Takes b by value and copies n, so the second axis starts from the same untouched matrix as the
  // first.
  const auto solve = [&n](std::array<long double, 3> b) {
    auto m = n;
    // No rows are swapped: for points not all on one line the matrix is positive definite, and
    // every pivot is above zero. Points on one line would leave a zero pivot to divide by.
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t i = k + 1; i < 3; ++i) {
        const long double f = m[i][k] / m[k][k];
        for (std::size_t j = k; j < 3; ++j) m[i][j] -= f * m[k][j];
        b[i] -= f * b[k];
      }
    }
    std::array<long double, 3> x{};
    // Back substitution from the last row up. Testing before decrementing visits 2, 1, 0 and ends
    // without using a wrapped unsigned index.
    for (std::size_t i = 3; i-- > 0;) {
      long double s = b[i];
      for (std::size_t j = i + 1; j < 3; ++j) s -= m[i][j] * x[j];
      x[i] = s / m[i][i];
    }
    return x;
  };
  const auto cx = solve(bx), cy = solve(by);
  std::vector<double> residuals;
  for (const Place_Control& p : points) {
    const long double x = cx[0] * p.plane.x + cx[1] * p.plane.y + cx[2];
    const long double y = cy[0] * p.plane.x + cy[1] * p.plane.y + cy[2];
    residuals.push_back(static_cast<double>(std::hypot(x - p.pixel.x, y - p.pixel.y)));
  }
  return residuals;
}

TEST(Warp, AffineResidualsAgreeWithAnIndependentSolution) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    auto points = controls(truth(Warp_Kind::affine), 12, 0.5, seed);
    // A different point, 1 to 10, is pushed off for each seed, so the residuals compared are large
    // as well as small.
    points[seed % points.size()].pixel.x += 25;
    const Place_Fit_Result fit = Place_Fit(points, Warp_Kind::affine);
    ASSERT_TRUE(fit.to_pixels);
    const auto expected = independent_residuals(points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(fit.residuals[i], expected[i], 1e-4) << "seed " << seed << ", point " << i;
    }
  }
}

TEST(Warp, DegenerateSetsNameTheirPoints) {
  const auto points = controls(truth(Warp_Kind::affine), 6, 0, 3);
  auto repeated = points;
  // Only the place is copied. The two points keep their own pixels, so one place is asked to land
  // on two.
  repeated[4].plane = repeated[1].plane;
  auto line = points;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A line of slope one half, with distinct places, so that the fault found is the line and not
    // a repeat.
    line[i].plane = {1.28e6 + 100.0 * static_cast<double>(i),
                     6.13e6 + 50.0 * static_cast<double>(i)};
  }
  // Six places on one circle fix no polynomial of order 2: x² + y² is the same at each.
  auto circle = points;
  for (std::size_t i = 0; i < circle.size(); ++i) {
    // Steps of 1.1 radians reach 5.5 at the sixth point, short of a full turn of 6.28, so no two
    // places coincide.
    const double turn = 1.1 * static_cast<double>(i);
    circle[i].plane = {1.28e6 + 900 * std::cos(turn), 6.13e6 + 900 * std::sin(turn)};
  }
  struct Case {
    std::vector<Place_Control> points;
    Warp_Kind kind;
    // The indices expected, in ascending order; empty when there are too few points, as no single
    // one is to blame.
    std::vector<std::size_t> faulty;
    std::string why;
  };
  for (const Case& c :
       std::vector<Case>{{repeated, Warp_Kind::affine, {1, 4}, "they give the same place"},
                         {repeated, Warp_Kind::tps, {1, 4}, "they give the same place"},
                         {line,
                          Warp_Kind::affine,
                          {0, 1, 2, 3, 4, 5},
                          "they stand on one line, which fixes no picture"},
                         {line,
                          Warp_Kind::projective,
                          {0, 1, 2, 3, 4, 5},
                          "they stand on one line, which fixes no picture"},
                         {circle,
                          Warp_Kind::polynomial2,
                          {0, 1, 2, 3, 4, 5},
                          "they do not fix a polynomial of order 2: spread them over the picture"},
                         {{points.begin(), points.begin() + 5},
                          Warp_Kind::polynomial2,
                          {},
                          "a polynomial of order 2 needs at least 6 control points, not 5"},
                         {{points.begin(), points.begin() + 1},
                          Warp_Kind::similarity,
                          {},
                          "a similarity needs at least 2 control points, not 1"}}) {
    const Place_Fit_Result fit = Place_Fit(c.points, c.kind);
    EXPECT_FALSE(fit.to_pixels) << c.why;
    EXPECT_EQ(fit.faulty, c.faulty) << c.why;
    EXPECT_EQ(fit.why, c.why);
  }
}

// What gdaltransform makes of the control points, at each query: pixels
// from metres (inverse) or metres from pixels; empty without GDAL.
std::vector<Plane_Point> gdaltransform(const std::vector<Place_Control>& points,
                                       const std::string& kind, bool inverse,
                                       const std::vector<Plane_Point>& queries) {
  const std::string program = on_path("gdaltransform");
  if (program.empty()) return {};
  Temp_Dir dir;
  std::ostringstream in;
  // 17 significant digits carry a double through text unchanged. The default of 6 would write
  // 6129712 as 6.12971e+06, two metres off.
  in.precision(17);
  for (const Plane_Point& q : queries) in << q.x << ' ' << q.y << '\n';
  write_file(dir / "in.txt", in.str());
  std::ostringstream command;
  command.precision(17);
  // GDAL goes from pixels to metres by default, and -i turns that round. Any kind other than "tps"
  // is run as a polynomial of order 2.
  command << program << (inverse ? " -i" : "") << (kind == "tps" ? " -tps" : " -order 2");
  for (const Place_Control& c : points) {
    // GDAL wants the pixel before the place, the reverse of the order in Place_Control.
    command << " -gcp " << c.pixel.x << ' ' << c.pixel.y << ' ' << c.plane.x << ' ' << c.plane.y;
  }
  // The output is limited to x and y, because the loop below reads bare pairs and a third number
  // on each line would shift them. The input redirection is why a shell runs the command.
  command << " -output_xy < " << (dir / "in.txt").string();
  const Run_Result r = run({"/bin/sh", "-c", command.str()});
  if (r.status != 0) return {};
  std::vector<Plane_Point> out;
  std::istringstream lines(r.out);
  // Stops at the first text that is not a number; the caller compares the count with its queries.
  for (double x = 0, y = 0; lines >> x >> y;) out.push_back({x, y});
  return out;
}

TEST(Warp, GdalAgreesOnPolynomialAndSplineWithinAHundredthOfAPixel) {
  // With 2 px of noise on 24 points, the polynomial fitted from metres to pixels and the one
  // fitted from pixels to metres are not each other's exact inverse, so each direction is compared
  // with GDAL separately.
  const auto points = controls(truth(Warp_Kind::polynomial2), 24, 2.0, 5);
  const auto metres = places(1000, 77);
  std::vector<Plane_Point> pixels;
  // The queries for the way back are the noiseless pixels of the same places, which keeps them
  // within the picture of the town.
  for (const Plane_Point& m : metres) pixels.push_back(truth(Warp_Kind::polynomial2)(m));
  for (const auto& [kind, name] :
       {std::pair(Warp_Kind::polynomial2, "polynomial2"), std::pair(Warp_Kind::tps, "tps")}) {
    const Place_Fit_Result fit = Place_Fit(points, kind);
    ASSERT_TRUE(fit.to_pixels && fit.to_plane) << fit.why;
    const auto there = gdaltransform(points, name, true, metres);
    if (there.empty()) GTEST_SKIP() << "gdaltransform (Debian gdal-bin) is not installed";
    const auto back = gdaltransform(points, name, false, pixels);
    ASSERT_EQ(there.size(), metres.size());
    ASSERT_EQ(back.size(), pixels.size());
    for (std::size_t i = 0; i < metres.size(); ++i) {
      ASSERT_LT(distance(fit.to_pixels->apply(metres[i]), there[i]), 0.01) << name << " " << i;
      // A hundredth of a pixel on the ground, at the town's 0.12 px a metre.
      ASSERT_LT(distance(fit.to_plane->apply(pixels[i]), back[i]), 0.01 / 0.12) << name << " " << i;
    }
  }
}

TEST(Warp, KindsAreNamedOnceAndAffineWarpsInvertExactly) {
  // By reference, since the address is compared below: Warp_Info must return the table's own entry
  // and not a copy. Two kinds sharing a name would fail the lookup for one of them.
  for (const Warp_Kind_Info& info : Warp_Kinds()) {
    EXPECT_EQ(Warp_Kind_Named(info.name), info.kind);
    EXPECT_EQ(&Warp_Info(info.kind), &info);
  }
  EXPECT_EQ(Warp_Kind_Named("Affine"), std::nullopt);
  // Two points are too few for an affine, three are enough.
  EXPECT_EQ(Warp_Default_Kind(2), Warp_Kind::similarity);
  EXPECT_EQ(Warp_Default_Kind(3), Warp_Kind::affine);
  const Place_Warp warp = Place_Warp::of(town(true));
  const auto back = Warp_Inverse(warp);
  ASSERT_TRUE(back);
  const Plane_Point m = Place_Mercator({48.13, 11.57});
  EXPECT_LT(distance(back->apply(warp.apply(m)), m), 1e-6);
  // The derivatives run row by row: pixel x by plane x and y, then pixel y by plane x and y. For
  // an affine they are its coefficients at any place, so index 3 is e.
  const auto j = Warp_Jacobian(warp, m);
  EXPECT_NEAR(j[0], town(true).a, 1e-9);
  EXPECT_NEAR(j[1], town(true).b, 1e-9);
  EXPECT_NEAR(j[3], town(true).e, 1e-9);
  // The determinant is 1 * 4 - 2 * 2 = 0: the whole plane falls onto one line, and there is no way
  // back.
  EXPECT_FALSE(Warp_Inverse(Place_Warp::of({1, 2, 0, 2, 4, 0})));
}

}  // namespace
