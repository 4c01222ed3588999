// A KML description as a person reads it: the quick test for a plain text
// against the full pass over its markup.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "import/xml_import.h"

namespace {

// Whatever a text is built of, one that the quick test calls plain comes
// out of the markup pass as it went in; a few that are plain are told so.
TEST(Kml_Import, APlainTextIsOneTheMarkupPassKeeps) {
  const std::vector<std::string> pieces = {
      "a",     "Quay",   " ", "  ", "\t", "\n", "\r\n",     "<br>",        "<b>x</b>",
      "&amp;", "&#233;", "&", "<",  ">",  ";",  "\xC3\xA4", "09:00-17:00,"};
  std::mt19937 rng(20270103);
  std::size_t plain = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = rng() % 8; n > 0; --n) text += pieces[rng() % pieces.size()];
    if (!Import_Plain_Text(text)) continue;
    ++plain;
    ASSERT_EQ(Import_Without_Markup(text), text) << testing::PrintToString(text);
  }
  EXPECT_GT(plain, 1000U);
  for (const std::string_view text :
       {"", "Quay 0, open daily 09:00-17:00.", "a > b; c", "\xC3\xA4 x"}) {
    EXPECT_TRUE(Import_Plain_Text(text)) << testing::PrintToString(std::string(text));
  }
}

}  // namespace
