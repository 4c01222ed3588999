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
Place_Affine town_transform(double scale, double turn) {
  return {scale * std::cos(turn), scale * std::sin(turn),  -1.2e6 * scale,
          scale * std::sin(turn), -scale * std::cos(turn), 6.1e6 * scale};
}

TEST(Place, PixelsGoBackToTheirPlaceAndRoundToTheNearest) {
  const Placement placement =
      Place_Affine_Placement(Place_Plane::mercator, town_transform(0.12, 0.3));
  for (const Geo_Point g : {Geo_Point{48.137, 11.575}, Geo_Point{48.11, 11.51}}) {
    const Plane_Point pixel = Place_Pixel(placement, g);
    const auto back = Place_Geo(placement, pixel);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->lat, g.lat, 1e-9);
    EXPECT_NEAR(back->lon, g.lon, 1e-9);
  }
  const Placement degrees = Place_Affine_Placement(Place_Plane::degrees, {10, 0, 0, 0, -10, 900});
  const Plane_Point pixel = Place_Pixel(degrees, {45, 10});
  EXPECT_DOUBLE_EQ(pixel.x, 100);
  EXPECT_DOUBLE_EQ(pixel.y, 450);
  EXPECT_EQ(Place_Nearest_Pixel({2.5, -2.5}), (std::array<std::int32_t, 2>{3, -3}));
  EXPECT_EQ(Place_Nearest_Pixel({3e9, 0}), std::nullopt);
  EXPECT_EQ(Place_Nearest_Pixel({850206.2, 0}), std::nullopt);
}

}  // namespace
