// Outside text in messages: escaped, and cut where a terminal can still show it.
#include "io/console.h"

#include <gtest/gtest.h>

#include <string>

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
