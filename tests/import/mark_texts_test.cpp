// A point's coordinates as GPX and KML write them.
#include "import/mark_texts.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "place/place.h"

namespace {

// Decimals of every length up to past the quick way's fifteen digits, with
// signs, leading zeros and points anywhere, read as from_chars reads them,
// bit for bit.
TEST(Import_Read_Point, DecimalsAreTheNearestDoubles) {
  std::mt19937_64 rng(20270103);
  Diagnostics sink;
  const Import_Messages messages{"w.gpx", sink};
  for (int round = 0; round < 200000; ++round) {
    std::string text = rng() % 4 == 0 ? "-" : (rng() % 8 == 0 ? "+" : "");
    const std::size_t digits = 1 + rng() % 19;
    const std::size_t point = rng() % (digits + 2);  // past the digits: none
    for (std::size_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (d == 0 && rng() % 2 == 0 ? 0 : rng() % 10));
    }
    if (point == digits) text += '.';
    const std::string_view number = text.starts_with('+') ? std::string_view(text).substr(1) : text;
    double expected = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(),
                                              expected, std::chars_format::fixed);
    ASSERT_EQ(error, std::errc()) << text;
    ASSERT_EQ(end, number.data() + number.size()) << text;
    if (std::abs(expected) > 85) continue;  // beyond a map, said as such elsewhere
    const auto at = Import_Read_Point(text, "0", "the waypoint's", {"lat", "lon"}, 1, messages);
    ASSERT_TRUE(at) << text;
    ASSERT_EQ(std::signbit(at->lat), std::signbit(expected)) << text;
    ASSERT_EQ(at->lat, expected) << text;
  }
  EXPECT_EQ(sink.count(Severity::error), 0U);
}

}  // namespace
