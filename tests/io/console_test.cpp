// Outside text in messages: escaped, and cut where a terminal can still show it.
#include "io/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "io/encoding.h"
#include "io/utf8.h"

namespace {

TEST(Console_Escape, CutsLongTextBeforeACharacterThatWouldNotFit) {
  std::string text = "a";
  for (int i = 0; i < 40; ++i) text += "\xC3\xA9";  // 81 bytes, the 60th inside a character
  const std::string shown = Console_Escape(text);
  EXPECT_EQ(shown, "a" + std::string(text.substr(1, 58)) + "...");
  EXPECT_TRUE(Utf8_Valid(shown));
  EXPECT_EQ(Console_Quote(text), "\"" + shown.substr(0, shown.size() - 3) + "\"...");
  EXPECT_EQ(Console_Escape("tab\there \"q\" \x1b[31m"), "tab\\there \\\"q\\\" \\x1b[31m");
}

}  // namespace

#ifndef _WIN32
// The UTF-8 check against the system's decoder (iconv), on texts built of
// every kind of piece: ASCII runs of each length around the word size, each
// character length at its range's edges, lone and cut sequences, overlong
// forms and surrogates. (Past U+10FFFF the decoder is lax: those forms are
// held by Utf8_Valid.RefusesWhatUnicodeHasNot.)
TEST(Utf8_Valid, AgreesWithTheSystemDecoder) {
  const std::vector<std::string> pieces = {"a",
                                           "abcdefg",
                                           "abcdefghij",
                                           "\xC2\x80",
                                           "\xDF\xBF",
                                           "\xC3\xA4",
                                           "\xE0\xA0\x80",
                                           "\xEF\xBF\xBF",
                                           "\xED\x9F\xBF",
                                           "\xF0\x90\x80\x80",
                                           "\xF4\x8F\xBF\xBF",
                                           "\x80",
                                           "\xBF",
                                           "\xC0\x80",
                                           "\xC1\xBF",
                                           "\xC2",
                                           "\xE0\x80\x80",
                                           "\xED\xA0\x80",
                                           "\xE2\x82",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xFF",
                                           "\xC3\x28",
                                           std::string(1, '\0')};
  std::mt19937 rng(20270103);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Up to sixteen pieces, so that runs of two-byte characters cross the
    // sixteen-byte steps of the quick check at every place.
    for (std::size_t n = rng() % 17; n > 0; --n) text += pieces[rng() % pieces.size()];
    std::size_t bad = 0;
    const bool decoded = Encoding_To_Utf8(text, "UTF-8", bad).has_value();
    ASSERT_EQ(Utf8_Valid(text), decoded) << testing::PrintToString(text);
  }
}
#endif

TEST(Utf8_Valid, TellsLongTextsAtEveryPlace) {
  // Two-byte characters from every place of the sixteen-byte steps on, a
  // three-byte one among them; then each byte made one that is never UTF-8.
  for (std::size_t lead = 0; lead < 20; ++lead) {
    for (const std::size_t pairs : {1U, 7U, 8U, 9U, 20U}) {
      std::string text(lead, 'a');
      for (std::size_t i = 0; i < pairs; ++i) text += "\xC3\xA4";
      text += "\xE2\x82\xAC";
      for (std::size_t i = 0; i < pairs; ++i) text += "\xC3\xB6";
      ASSERT_TRUE(Utf8_Valid(text)) << lead << " " << pairs;
      ASSERT_FALSE(Utf8_Valid(text.substr(0, text.size() - 1))) << lead << " " << pairs;
      for (std::size_t at = 0; at < text.size(); ++at) {
        std::string broken = text;
        broken[at] = '\xFF';
        ASSERT_FALSE(Utf8_Valid(broken)) << lead << " " << pairs << " " << at;
      }
    }
  }
}

TEST(Utf8_Valid, RefusesWhatUnicodeHasNot) {
  for (const std::string_view text : {"\xF4\x90\x80\x80", "a\xF5\x80\x80\x80",
                                      "abcdefgh\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(Utf8_Valid(text)) << testing::PrintToString(std::string(text));
  }
  EXPECT_TRUE(Utf8_Valid("abcdefgh\xF4\x8F\xBF\xBF"));
}
