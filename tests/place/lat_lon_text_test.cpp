// A point typed or pasted as web maps and GPS units copy it.
#include "place/lat_lon_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Lat_Lon_Text, ReadsThePointsWebMapsCopy) {
  struct Case {
    const char* text;
    double lat, lon;
  };
  // Minutes are sixtieths of a degree and seconds 3600ths: 48°08'27.6" is 48 + 8/60 + 27.6/3600 =
  // 48.1410, and 08.460' alone is 8.460/60 = 0.1410. The pair with its longitude first must still
  // come out latitude first, because its letters say which number is which.
  const Case cases[] = {
      {"48.1410, 11.5660", 48.1410, 11.5660},
      {"48.1410 11.5660", 48.1410, 11.5660},
      {"48.1410;11.5660", 48.1410, 11.5660},
      {"-33.8568, 151.2153", -33.8568, 151.2153},
      {"48\u00B008'27.6\"N 11\u00B033'57.6\"E", 48.1410, 11.5660},
      {"48\u00B008\u203227.6\u2033N 11\u00B033\u203257.6\u2033E", 48.1410, 11.5660},
      {"33\u00B051'24.5\"S 151\u00B012'55.1\"E", -33.85680556, 151.21530556},
      {"N 48\u00B0 08.460' E 011\u00B0 33.960'", 48.1410, 11.5660},
      {"11.5660E 48.1410N", 48.1410, 11.5660},
      {"48\u00B008'27.6\" 11\u00B033'57.6\"", 48.1410, 11.5660},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto at = Place_Read_Lat_Lon(c.text, why);
    // An assertion that ends the test, since the lines below dereference the point.
    ASSERT_TRUE(at) << c.text << ": " << why;
    EXPECT_NEAR(at->lat, c.lat, 1e-6) << c.text;
    EXPECT_NEAR(at->lon, c.lon, 1e-6) << c.text;
  }
}

TEST(Lat_Lon_Text, SaysWhyTextNamesNoPoint) {
  const std::pair<const char*, const char*> cases[] = {
      {"48.1410", "is not a latitude and a longitude"},
      {"48,1410, 11,5660", "is not a latitude and a longitude"},
      {"", "is not a latitude and a longitude"},
      {"48\u00B061'0\"N 11\u00B00'0\"E", "has minutes of 60 or more"},
      {"91, 11", "lies beyond 90 degrees"},
      {"48.1 x 11.5", "has 'x'"},
      {"N 48.1 N 11.5", "names one hemisphere twice"},
  };
  for (const auto& [text, said] : cases) {
    std::string why;
    EXPECT_FALSE(Place_Read_Lat_Lon(text, why)) << text;
    // Looks for the reason inside the message, so the words around it may differ, but a refusal
    // has to fill why.
    EXPECT_NE(why.find(said), std::string::npos) << text << ": " << why;
  }
}

}  // namespace
