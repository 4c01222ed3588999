// The placement onto a picture: the projection held against PROJ's cs2cs,
// the fit against transforms it must find again and an independent solution.
#include "place/place.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "support.h"

namespace {

// Points spread over the whole square world, poles' edges and the date line included.
std::vector<Geo_Point> generated_points(std::size_t n) {
  // The fixed seed repeats the same points on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(31);
  std::uniform_real_distribution<double> lat(-PLACE_MAX_LATITUDE, PLACE_MAX_LATITUDE);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  // The origin and two opposite corners come first, since random draws would hardly ever hit the
  // limits exactly.
  std::vector<Geo_Point> points{{0, 0}, {PLACE_MAX_LATITUDE, 180}, {-PLACE_MAX_LATITUDE, -180}};
  while (points.size() < n) points.push_back({lat(random), lon(random)});
  return points;
}

// The program named name on PATH; empty when there is none.
std::string on_path(std::string_view name) {
  // PATH may be unset, and a stream must not be built from a null pointer; an empty string gives
  // no directories to search.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (std::filesystem::is_regular_file(candidate)) return candidate.string();
  }
  return {};
}

// The lines cs2cs prints for points, as pairs of numbers; none without cs2cs.
std::vector<std::array<double, 2>> cs2cs(const std::vector<std::string>& args,
                                         const std::string& input) {
  Temp_Dir dir;
  // The points go through a file because run() connects the child's outputs to the test but gives
  // it no input.
  write_file(dir / "in.txt", input);
  const std::string program = on_path("cs2cs");
  if (program.empty()) return {};
  // Nine decimals are finer than the tightest tolerance these values are held to, 1e-8 degrees.
  std::vector<std::string> argv{program, "-f", "%.9f"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back((dir / "in.txt").string());
  const Run_Result r = run(argv);
  // A failed run gives an empty list too. For the forward call that skips the test; for the way
  // back it fails the size assertion.
  if (r.status != 0) return {};
  std::vector<std::array<double, 2>> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::array<double, 2> pair{};
    // cs2cs prints a height after the two coordinates; it is left unread.
    fields >> pair[0] >> pair[1];
    out.push_back(pair);
  }
  return out;
}

TEST(Place, MercatorAgreesWithProjWithinAMillimetreBothWays) {
  const auto points = generated_points(10000);
  std::ostringstream geo, plane;
  // 17 significant digits carry a double through text unchanged, so both programs start from the
  // same numbers.
  geo.precision(17);
  plane.precision(17);
  for (const Geo_Point& p : points) {
    geo << p.lat << ' ' << p.lon << '\n';  // EPSG:4326 takes latitude first
    const Plane_Point m = Place_Mercator(p);
    plane << m.x << ' ' << m.y << '\n';
  }
  const auto forward = cs2cs({"EPSG:4326", "EPSG:3857"}, geo.str());
  if (forward.empty()) GTEST_SKIP() << "cs2cs (Debian proj-bin) is not installed";
  const auto back = cs2cs({"EPSG:3857", "EPSG:4326"}, plane.str());
  ASSERT_EQ(forward.size(), points.size());
  ASSERT_EQ(back.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Plane_Point m = Place_Mercator(points[i]);
    ASSERT_NEAR(m.x, forward[i][0], 1e-3) << points[i].lat << ", " << points[i].lon;
    ASSERT_NEAR(m.y, forward[i][1], 1e-3) << points[i].lat << ", " << points[i].lon;
    // A millimetre on the ground is about 1e-8 degrees.
    const Geo_Point g = Place_Geographic(m);
    ASSERT_NEAR(g.lat, back[i][0], 1e-8);
    ASSERT_NEAR(g.lon, back[i][1], 1e-8);
    // The round trip involves no printed decimals, so it is held ten times closer than the
    // comparison with cs2cs.
    ASSERT_NEAR(g.lat, points[i].lat, 1e-9);
    ASSERT_NEAR(g.lon, points[i].lon, 1e-9);
  }
}

TEST(Place, GeoHoldsOnlyWhatAPictureCanShow) {
  // The latitude limit lies between 85.05 and 85.06, while 180 degrees of longitude still counts
  // as inside.
  EXPECT_TRUE(Place_Geo_Holds({85.05, 180}));
  EXPECT_TRUE(Place_Geo_Holds({-85.05, -180}));
  EXPECT_FALSE(Place_Geo_Holds({85.06, 0}));
  EXPECT_FALSE(Place_Geo_Holds({0, 180.0001}));
  // Every ordered comparison with NaN is false, so a check that only asked whether the latitude is
  // too large would accept it.
  EXPECT_FALSE(Place_Geo_Holds({NAN, 0}));
}

// A transform as a picture of a town has it: metres to pixels, Y flipped.
Place_Affine town_transform(double scale, double turn, bool sheared) {
  // The first three values give pixel x from plane x, plane y and 1, the last three pixel y.
  // Without shear the determinant is -scale * scale; the minus sign is the flip of Y.
  Place_Affine t{scale * std::cos(turn), scale * std::sin(turn),  -1.2e6 * scale,
                 scale * std::sin(turn), -scale * std::cos(turn), 6.1e6 * scale};
  // Changing b alone makes the axes no longer perpendicular, so no similarity can match the result
  // and a full affine fit is needed.
  if (sheared) t.b += 0.1 * scale;
  return t;
}

// The plane points stay exact and noise goes onto the pixels alone, so with zero noise the
// transform fits the points up to rounding.
std::vector<Place_Control> controls(const Place_Affine& t, std::size_t n, double noise,
                                    unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> lat(48.10, 48.16), lon(11.50, 11.62);
  std::normal_distribution<double> jitter(0, noise > 0 ? noise : 1);
  std::vector<Place_Control> points;
  for (std::size_t i = 0; i < n; ++i) {
    // Braces evaluate from left to right, so latitude is drawn before longitude with every
    // compiler.
    const Plane_Point m = Place_Mercator({lat(random), lon(random)});
    Plane_Point p = t.apply(m);
    if (noise > 0) p = {p.x + jitter(random), p.y + jitter(random)};
    points.push_back({m, p});
  }
  return points;
}

// Two points fix the four unknowns of a similarity, three the six of an affine transform, and
// forty leave many more equations than unknowns. With two points the fit also has to assume the Y
// flip: an unflipped similarity would meet both points and still be wrong elsewhere.
TEST(Place, FitFindsAKnownTransformAgain) {
  struct Case {
    const char* what;
    std::size_t points;
    bool sheared;
  };
  for (const Case c :
       {Case{"two points, a similarity", 2, false},
        Case{"three points, an affine transform", 3, true}, Case{"forty points", 40, true}}) {
    const Place_Affine t = town_transform(0.12, 0.3, c.sheared);
    const auto points = controls(t, c.points, 0, 7);
    const Place_Fit_Result fit = Place_Fit(points);
    ASSERT_TRUE(fit.to_pixels) << c.what << ": " << fit.why;
    EXPECT_LT(fit.rms, 1e-6) << c.what;
    // Anywhere in the town, the fit puts a point where the transform does.
    for (const auto& [lat, lon] : {std::pair(48.0, 11.4), std::pair(48.2, 11.7)}) {
      // Both places lie outside the 48.10 to 48.16 by 11.50 to 11.62 box of the control points,
      // where a slightly wrong fit shows most.
      const Plane_Point m = Place_Mercator({lat, lon});
      EXPECT_NEAR(fit.to_pixels->apply(m).x, t.apply(m).x, 1e-6) << c.what;
      EXPECT_NEAR(fit.to_pixels->apply(m).y, t.apply(m).y, 1e-6) << c.what;
    }
  }
}

// The residuals of the least-squares affine fit worked out another way: the
// normal equations in long double over the raw coordinates, by elimination.
std::vector<double> independent_residuals(const std::vector<Place_Control>& points) {
  // n sums the products of the rows (x, y, 1) and does not depend on the pixels, so one matrix
  // serves the separate solutions for pixel x and pixel y.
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
  // Works on copies of the matrix and of the right-hand side, so the second call starts from the
  // same sums as the first.
  const auto solve = [&n](std::array<long double, 3> b) {
    auto m = n;
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t i = k + 1; i < 3; ++i) {
        // There is no row exchange, so the pivot must not be zero; that holds for points that do
        // not all lie on one line.
        const long double f = m[i][k] / m[k][k];
        for (std::size_t j = k; j < 3; ++j) m[i][j] -= f * m[k][j];
        b[i] -= f * b[k];
      }
    }
    std::array<long double, 3> x{};
    // Tests before it decrements, so the unsigned i runs 2, 1, 0 and stops without wrapping. Each
    // unknown needs those after it solved first.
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

TEST(Place, ResidualsAgreeWithAnIndependentSolutionAndOnlyThePlantedOutlierStandsOut) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    auto points = controls(town_transform(0.12, 0.3, true), 12, 0.5, seed);
    // Seeds 1 to 20 put the outlier at every one of the 12 indices: seed 11 at 11, seed 12 at 0,
    // seed 20 at 8.
    const std::size_t planted = seed % points.size();
    // 25 pixels are fifty times the noise's deviation of 0.5, so the point stands out even though
    // it pulls the fit towards itself.
    points[planted].pixel.x += 25;
    const Place_Fit_Result fit = Place_Fit(points);
    ASSERT_TRUE(fit.to_pixels);
    const auto expected = independent_residuals(points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(fit.residuals[i], expected[i], 1e-4) << "seed " << seed << ", point " << i;
    }
    EXPECT_EQ(Place_Outliers(fit.residuals), std::vector<std::size_t>{planted}) << "seed " << seed;
    // Without it, nothing stands out.
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(planted));
    EXPECT_TRUE(Place_Outliers(Place_Fit(points).residuals).empty()) << "seed " << seed;
  }
}

TEST(Place, DegenerateSetsNameTheirPoints) {
  const Place_Affine t = town_transform(0.12, 0.3, true);
  auto points = controls(t, 5, 0, 3);
  auto repeated = points;
  // Points 1 and 4 now share a place but keep different pixels, which no transform can satisfy;
  // both have to be named, not just the later one.
  repeated[4].plane = repeated[1].plane;
  Place_Fit_Result fit = Place_Fit(repeated);
  EXPECT_FALSE(fit.to_pixels);
  EXPECT_EQ(fit.faulty, (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(fit.why, "they give the same place");

  auto line = points;
  // Steps of (100, 50) put all five on one line, which says nothing about the direction across it,
  // so every point is at fault.
  for (std::size_t i = 0; i < line.size(); ++i) {
    line[i].plane = {1.28e6 + 100.0 * static_cast<double>(i),
                     6.13e6 + 50.0 * static_cast<double>(i)};
  }
  fit = Place_Fit(line);
  EXPECT_FALSE(fit.to_pixels);
  EXPECT_EQ(fit.faulty.size(), 5U);

  // One point is fewer than even a similarity needs.
  fit = Place_Fit(std::span(points).first(1));
  EXPECT_FALSE(fit.to_pixels);
}

TEST(Place, PixelsGoBackToTheirPlaceAndRoundToTheNearest) {
  const Placement placement{Place_Plane::mercator, town_transform(0.12, 0.3, true)};
  for (const Geo_Point g : {Geo_Point{48.137, 11.575}, Geo_Point{48.11, 11.51}}) {
    const Plane_Point pixel = Place_Pixel(placement, g);
    const auto back = Place_Geo(placement, pixel);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->lat, g.lat, 1e-9);
    EXPECT_NEAR(back->lon, g.lon, 1e-9);
  }
  // Plane x is the longitude and plane y the latitude here, so 10 * 10 = 100 and -10 * 45 + 900 =
  // 450.
  const Placement degrees{Place_Plane::degrees, {10, 0, 0, 0, -10, 900}};
  const Plane_Point pixel = Place_Pixel(degrees, {45, 10});
  EXPECT_DOUBLE_EQ(pixel.x, 100);
  EXPECT_DOUBLE_EQ(pixel.y, 450);
  // Halves go away from zero. Rounding to even would give 2 and -2, and adding 0.5 and taking the
  // floor would give 3 and -2.
  EXPECT_EQ(Place_Nearest_Pixel({2.5, -2.5}), (std::array<std::int32_t, 2>{3, -3}));
  EXPECT_EQ(Place_Nearest_Pixel({3e9, 0}), std::nullopt);
  // This value fits an int32 with ease, unlike 3e9 above, so the limit on a pixel is tighter than
  // the type's.
  EXPECT_EQ(Place_Nearest_Pixel({850206.2, 0}), std::nullopt);
}

}  // namespace
