// Control points judged as an author needs them: a swapped latitude and
// longitude, a misread pixel, a set too small to check, a fit that mirrors
// or stretches the picture, each named where it is; and the files as the
// programs that write them have them.
#include "import/control_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "town_picture.h"

namespace {

// The same transform makes every pixel computed in these tests, so unspoiled points agree with one
// another, and whatever a test adds to them is the only error beyond rounding.
const Place_Affine& kTruth = kTownPicture;

// Eight places spread over the picture, the order an author might pick them in.
const std::vector<Geo_Point> kPlaces{{48.1440, 11.5520}, {48.1310, 11.5790}, {48.1445, 11.5780},
                                     {48.1310, 11.5530}, {48.1380, 11.5650}, {48.1415, 11.5600},
                                     {48.1335, 11.5710}, {48.1362, 11.5560}};

// The first n places.
std::vector<std::size_t> first(std::size_t n) {
  std::vector<std::size_t> picked(n);
  for (std::size_t i = 0; i < n; ++i) picked[i] = i;
  return picked;
}

std::string number(double value, const char* format) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// What an author did to one point of the set.
enum class Slip { none, swapped, pixel, mirrored, stretched, sheared };

// A control CSV of the places picked (by index), the place at index `at` slipped.
std::string control_csv(const std::vector<std::size_t>& picked, Slip slip = Slip::none,
                        std::size_t at = 0, Plane_Point off = {0, 0}) {
  // The places have at most four decimals, so %.4f writes them exactly. Pixels are rounded to a
  // tenth, which is why even a good set has a small root mean square, below 1 px, rather than
  // none.
  std::string csv = "X,Y,Lat,Lon\n";
  for (const std::size_t i : picked) {
    Geo_Point g = kPlaces[i];
    Plane_Point p = kTruth.apply(Place_Mercator(g));
    if (i == at && slip == Slip::swapped) g = {g.lon, g.lat};
    if (i == at && slip == Slip::pixel) p = {p.x + off.x, p.y + off.y};
    // This slip and the next two ignore at and change every point alike, so the points still agree
    // with one another and an affine transform fits them; only the shape of the fit gives the slip
    // away.
    if (slip == Slip::mirrored) p.x = 1000 - p.x;
    if (slip == Slip::stretched) p.x *= 4;
    if (slip == Slip::sheared) p.x += 0.8 * p.y;
    csv += number(p.x, "%.1f") + "," + number(p.y, "%.1f") + "," + number(g.lat, "%.4f") + "," +
           number(g.lon, "%.4f") + "\n";
  }
  return csv;
}

struct Judged {
  bool placed = false;
  std::string said;  // every message, a line each
  std::size_t warnings = 0, errors = 0;
};

// Reading and fitting write to the same messages. The fit runs only if reading gave a set, so
// placed stays false when either step fails.
Judged judge(const std::string& file, const Control_Options& options = {}) {
  Diagnostics messages;
  Judged judged;
  if (const auto set = Import_Control_Points(file, "c.csv", messages)) {
    judged.placed = Import_Fit_Control(*set, options, "c.csv", messages).has_value();
  }
  for (const std::string& line : messages.lines()) judged.said += line + "\n";
  judged.warnings = messages.count(Severity::warning);
  judged.errors = messages.count(Severity::error);
  return judged;
}

TEST(Control_Points, EachSlipIsNamedWhereTheOthersCanTellIt) {
  struct Case {
    const char* what;
    std::string file;
    Control_Options options;
    std::string said;  // a regular expression the messages hold
    std::size_t warnings, errors;
  };
  // The swapped cases of three points or more all slip place 4, {48.1380, 11.5650}, so one text
  // serves them. The message drops the trailing zeros that the CSV has.
  const std::string swap =
      "latitude and longitude look swapped: 11\\.565, 48\\.138 fits as "
      "48\\.138, 11\\.565\n";
  // Row k of a CSV is on line k + 1. An affine transform has six unknowns and a point gives two
  // equations, so three points fit exactly and nothing is left to check them. A fourth leaves one
  // point to spare, enough to show a misfit but not whose it is, and a fifth lets the others judge
  // each point. A projective transform has eight unknowns, so there four points fit exactly. The
  // swap among two points is a warning, since either point could be the wrong one.
  const std::vector<Case> cases{
      {"a swap among two points: neither can tell",
       control_csv(first(2), Slip::swapped, 1),
       {},
       "c\\.csv:2: warning: the two control points lie [0-9.]+ km apart, and [0-9.]+ km if this "
       "one's slip is mended \\(latitude and longitude look swapped: [^)]*\\); two points cannot "
       "tell which is right: check both, and add a third\n",
       1,
       0},
      {"a swap among three",
       control_csv({0, 1, 4}, Slip::swapped, 4),
       {},
       ("c\\.csv:4: error: " + swap),
       0,
       1},
      {"a swap among four",
       control_csv({0, 1, 2, 4}, Slip::swapped, 4),
       {},
       "c\\.csv:5: error: " + swap,
       0,
       1},
      {"a swap among six",
       control_csv(first(6), Slip::swapped, 4),
       {},
       "c\\.csv:6: error: " + swap,
       0,
       1},
      {"a swap among five",
       control_csv(first(5), Slip::swapped, 4),
       {},
       ("c\\.csv:6: error: " + swap),
       0,
       1},
      {"a swap among eight",
       control_csv(first(8), Slip::swapped, 4),
       {},
       ("c\\.csv:6: error: " + swap),
       0,
       1},
      {"a pixel misread among eight: the only warning, at its line",
       control_csv(first(8), Slip::pixel, 2, {15, -12}),
       {},
       "c\\.csv:4: warning: the other points put it at X=[0-9]+, Y=[0-9]+, [0-9.]+ px away: check "
       "its pixel\n",
       1,
       0},
      {"a pixel misread among six",
       control_csv(first(6), Slip::pixel, 5, {-20, 10}),
       {},
       "c\\.csv:7: warning: the other points put it at",
       1,
       0},
      {"a pixel misread among four: the fit is off, which point cannot be told",
       control_csv(first(4), Slip::pixel, 1, {14, -9}),
       {},
       "c\\.csv: warning: the root mean square of the residuals, [0-9.]+ px, is above 2\\.00 px "
       "\\(--max-rms\\)[^\n]*\nc\\.csv: warning: with four control points, an affine transform "
       "cannot tell which of them is off: each point's leave-one-out error answers the same "
       "misfit; a fifth point would tell\n",
       2,
       0},
      {"three points: nothing checks them",
       control_csv(first(3)),
       {},
       "c\\.csv: note: nothing checks three points: an affine transform fits any three exactly; a "
       "fourth would check them, and a fifth tell which is off\n",
       0,
       0},
      {"four points for a projective transform",
       control_csv(first(4)),
       {Warp_Kind::projective, 2},
       "c\\.csv: note: nothing checks four points: a projective transform fits any four exactly",
       0,
       0},
      {"a spline: only the leave-one-out errors check it",
       control_csv(first(6)),
       {Warp_Kind::tps, 2},
       "c\\.csv: note: a thin-plate spline passes through every control point: only the errors "
       "where the others put each point check them\n",
       0,
       0},
      {"a good set: the root mean square, and no warning",
       control_csv(first(8)),
       {},
       "c\\.csv: note: an affine transform fitted to 8 control points: root mean square of the "
       "residuals 0\\.[0-9]+ px\n",
       0,
       0},
      {"a stricter --max-rms",
       control_csv(first(8), Slip::pixel, 0, {1.5, 1}),
       {std::nullopt, 0.2},
       "c\\.csv: warning: the root mean square of the residuals, [0-9.]+ px, is above 0\\.20 px",
       1,
       0},
      {"a mirrored picture",
       control_csv(first(6), Slip::mirrored),
       {},
       "c\\.csv: warning: the fit mirrors the picture: check that the pixels' Y grows downward",
       1,
       0},
      {"a sheared picture",
       control_csv(first(6), Slip::sheared),
       {},
       "c\\.csv: warning: the fit shears the picture's axes [0-9]+° from a right angle",
       1,
       0},
      {"a stretched picture",
       control_csv(first(6), Slip::stretched),
       {},
       "c\\.csv: warning: the fit stretches the picture 4\\.0 times more one way than the other",
       1,
       0},
  };
  for (const Case& c : cases) {
    const Judged judged = judge(c.file, c.options);
    // The expression need only be found somewhere in the messages; the exact counts below catch a
    // further warning or error. Notes are not counted.
    EXPECT_TRUE(std::regex_search(judged.said, std::regex(c.said))) << c.what << ":\n"
                                                                    << judged.said;
    EXPECT_EQ(judged.warnings, c.warnings) << c.what << ":\n" << judged.said;
    EXPECT_EQ(judged.errors, c.errors) << c.what << ":\n" << judged.said;
    // Warnings do not stop the fit: a placement is expected whenever no error is.
    EXPECT_EQ(judged.placed, c.errors == 0) << c.what;
  }
}

TEST(Control_Points, APlantedPixelErrorIsTheOnlyWarningAndNoiseAloneIsNone) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    // Well spread: the eight places, each moved a little, as an author picks corners and middles.
    std::uniform_real_distribution<double> shift(-0.0015, 0.0015);
    // The planted error, 15 to 25 px, is at least 30 times the noise's standard deviation of 0.5
    // px, so it stands well clear of it. turn covers a full circle in radians, for an error in any
    // direction.
    std::normal_distribution<double> noise(0, 0.5);
    std::uniform_real_distribution<double> size(15, 25), turn(0, 6.283);
    const std::size_t n = 6 + seed % 3;
    Control_Set set;
    for (std::size_t i = 0; i < n; ++i) {
      // The pixel is computed from the shifted place, so the shift varies the layout without
      // adding any error; that comes from the noise alone.
      const Plane_Point m =
          Place_Mercator({kPlaces[i].lat + shift(random), kPlaces[i].lon + shift(random)});
      const Plane_Point p = kTruth.apply(m);
      set.points.push_back({m, {p.x + noise(random), p.y + noise(random)}});
      set.lines.push_back(i + 2);
      set.slips.emplace_back();
    }
    Diagnostics clean;
    // The same set is fitted first without the planted error, so a warning in the second fit can
    // only come from the point moved in between.
    ASSERT_TRUE(Import_Fit_Control(set, {}, "c.csv", clean));
    EXPECT_EQ(clean.count(Severity::warning), 0U) << "seed " << seed << "\n"
                                                  << ::testing::PrintToString(clean.lines());
    const std::size_t planted = seed % n;
    const double r = size(random), a = turn(random);
    set.points[planted].pixel.x += r * std::cos(a);
    set.points[planted].pixel.y += r * std::sin(a);
    Diagnostics messages;
    ASSERT_TRUE(Import_Fit_Control(set, {}, "c.csv", messages));
    std::vector<std::string> warnings;
    for (const std::string& line : messages.lines()) {
      if (line.find(": warning: ") != std::string::npos) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 1U) << "seed " << seed << ", " << n << " points, " << r << " px\n"
                                   << ::testing::PrintToString(messages.lines());
    // Named alone, or beside the one point the others cannot tell it from.
    const std::string line = std::to_string(planted + 2);
    EXPECT_TRUE(
        warnings[0].starts_with("c.csv:" + line + ": warning: the other points put it at") ||
        std::regex_search(warnings[0], std::regex("lines (" + line + " and [0-9]+|[0-9]+ and " +
                                                  line + ") do not agree with the others")))
        << "seed " << seed << ", planted at line " << line << ": " << warnings[0];
  }
}

TEST(Control_Points, GeoreferencerFilesOfBothHeadersAndTheirSlips) {
  // A .points file in degrees: mapX is the longitude, the pixel's Y negative.
  const auto points_file = [](const std::string& header, std::size_t n, bool flip_one) {
    std::string file = "#CRS: GEOGCRS[\"WGS 84\",ID[\"EPSG\",4326]]\n" + header + "\n";
    for (std::size_t i = 0; i < n; ++i) {
      const Plane_Point p = kTruth.apply(Place_Mercator(kPlaces[i]));
      file += number(kPlaces[i].lon, "%.4f") + "," + number(kPlaces[i].lat, "%.4f") + "," +
              number(p.x, "%.1f") + "," + number(i == 3 && flip_one ? p.y : -p.y, "%.1f") +
              ",1,0,0,0\n";
    }
    return file;
  };
  for (const char* header : {"mapX,mapY,sourceX,sourceY,enable,dX,dY,residual",
                             "mapX,mapY,pixelX,pixelY,enable,dX,dY,residual"}) {
    const Judged good = judge(points_file(header, 6, false));
    EXPECT_TRUE(good.placed) << header << ":\n" << good.said;
    EXPECT_EQ(good.warnings + good.errors, 0U) << header << ":\n" << good.said;
    const Judged flipped = judge(points_file(header, 6, true));
    EXPECT_TRUE(std::regex_search(
        flipped.said, std::regex("c\\.csv:6: error: pixelY has the wrong sign \\(the georeferencer "
                                 "writes it negative\\): [0-9.]+ fits as -[0-9.]+\n")))
        << flipped.said;
  }
}

TEST(Control_Points, NumbersNoPictureOrWorldHoldsAreRefusedAtTheirLine) {
  const std::string good = "500,700,48.131,11.565\n80,650,48.1315,11.553\n";
  const std::string mercator = "#CRS: EPSG:3857\nmapX,mapY,sourceX,sourceY,enable\n";
  const struct {
    std::string file, said;
  } cases[] = {
      {"X,Y,Lat,Lon\n10,2" + std::string(160, '7') + ",48.145,11.578\n" + good,
       "c.csv:2: error: y is \"2" + std::string(78, '7') +
           "\u2026\", beyond any picture: pixels reach 2147483647 either way\n"},
      {"X,Y,Lat,Lon\n-2147483648,10,48.145,11.578\n" + good,
       "c.csv:2: error: x is \"-2147483648\", beyond any picture: pixels reach 2147483647 "
       "either way\n"},
      {mercator + "1288000,6130000,10,-3000000000,1\n",
       "c.csv:3: error: sourcey is \"-3000000000\", beyond any picture: pixels reach 2147483647 "
       "either "
       "way\n"},
      {mercator + "1288000,6130000,10,-10,1\n30000000,6130000,20,-20,1\n",
       "c.csv:4: error: mapX 30000000 and mapY 6130000 lie beyond the Web Mercator world, which "
       "reaches 20037508.342789244 m either way\n"},
  };
  for (const auto& c : cases) {
    const Judged judged = judge(c.file);
    EXPECT_FALSE(judged.placed) << c.file;
    EXPECT_EQ(judged.said, c.said) << c.file;
  }
}

TEST(Control_Points, WorldFilesTakeEveryLineEnd) {
  // A world file's six lines are the x size of a pixel, two rotation terms, the y size, negative
  // as north is up, and the position of the centre of the upper left pixel.
  const std::string lines[] = {"0.5", "0", "0", "-0.5", "1288000.25", "6130000.25"};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string file;
    for (const std::string& line : lines) file += line + end;
    Diagnostics messages;
    const auto placement = Import_World_File(file, Place_Plane::mercator, "w.pgw", messages);
    ASSERT_TRUE(placement) << messages.lines().front();
    // This point is 10 m east and 10 m south of that centre. At 0.5 m a pixel that is 20 pixels
    // each way: 10 / 0.5 and -10 / -0.5.
    const Plane_Point pixel = placement->to_pixels.apply({1288010.25, 6129990.25});
    EXPECT_NEAR(pixel.x, 20, 1e-6);
    EXPECT_NEAR(pixel.y, 20, 1e-6);
  }
  Diagnostics messages;
  EXPECT_FALSE(Import_World_File("0.5\r\n0\r\nx\r\n", Place_Plane::mercator, "w.pgw", messages));
  EXPECT_EQ(messages.lines(), std::vector<std::string>{"w.pgw:3: error: \"x\" is not a number"});
}

}  // namespace
