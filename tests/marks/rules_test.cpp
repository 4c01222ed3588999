#include "marks/rules.h"

#include <gtest/gtest.h>

#include <string>

// The quick way past the rules says no to every text a rule could change,
// wherever the byte stands: in a whole word, in the last word (which overlaps
// the one before it) or in a text shorter than a word.
TEST(Rules_Text_Plain, NoByteARuleChangesPassesAtAnyPlace) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string plain;
    for (std::size_t i = 0; i < size; ++i) plain += static_cast<char>(' ' + (i * 7) % 95);
    EXPECT_TRUE(Rules_Text_Plain(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string text = plain;
      text[at] = '\t';  // a tab no rule changes
      EXPECT_TRUE(Rules_Text_Plain(text)) << size << " " << at;
      for (const char bad : {'\0', '\n', '\r', '\x80', '\xC3', '\xFF'}) {
        text[at] = bad;
        EXPECT_FALSE(Rules_Text_Plain(text)) << size << " " << at << " " << int{bad};
      }
    }
  }
}
