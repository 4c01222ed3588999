// The author's choice of fields for the texts: templates filled as a
// reader of the mark expects, a field without a value leaving out its part.
#include "import/text_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(Text_Choice, TemplatesFillAsTheyRead) {
  const struct {
    std::string given;
    std::vector<std::string> values;  // of the fields in the order they first stand
    std::string filled;
  } cases[] = {
      {"opening_hours", {"Mo-Fr 9-17"}, "Mo-Fr 9-17"},
      {"{opening_hours} \xC2\xB7 {website}",
       {"Mo-Fr 9-17", "example.org"},
       "Mo-Fr 9-17 \xC2\xB7 example.org"},
      {"{opening_hours} \xC2\xB7 {website}", {"", "example.org"}, "example.org"},
      {"{opening_hours} \xC2\xB7 {website}", {"Mo-Fr 9-17", ""}, "Mo-Fr 9-17"},
      {"{a} \xC2\xB7 {b}", {"", ""}, ""},
      {"Open {hours}.", {"daily"}, "Open daily."},
      {"Open {hours}.", {""}, ""},
      {"{a}, {b}, {c}", {"x", "", "z"}, "x, z"},
      {"{ Name } ({ref})", {"Inn", "7"}, "Inn (7)"},
  };
  for (const auto& c : cases) {
    std::string why;
    std::size_t which = 9;
    const auto choice =
        Import_Text_Choice::parse({std::nullopt, std::nullopt, c.given}, why, which);
    ASSERT_TRUE(choice) << c.given << ": " << why;
    EXPECT_FALSE(choice->chosen(0));
    EXPECT_TRUE(choice->chosen(2));
    ASSERT_EQ(choice->fields().size(), c.values.size()) << c.given;
    EXPECT_EQ(choice->fill(2, c.values), c.filled) << c.given;
  }
  // Fields named in several choices, in any case, are one field.
  std::string why;
  std::size_t which = 9;
  const auto both =
      Import_Text_Choice::parse({"Titel", std::nullopt, "{titel}: {Notiz}"}, why, which);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->fields().size(), 2U);
  EXPECT_EQ(both->wanted(" TITEL "), 0U);
  EXPECT_FALSE(both->wanted("Tel"));
}

TEST(Text_Choice, WhatCannotBeReadIsSaid) {
  for (const auto& [given, said] : {std::pair<std::string, std::string>{"{open", "never closes"},
                                    {"a {} b", "without a field's name"},
                                    {"  ", "names no field"}}) {
    std::string why;
    std::size_t which = 9;
    EXPECT_FALSE(Import_Text_Choice::parse({std::nullopt, given, std::nullopt}, why, which));
    EXPECT_NE(why.find(said), std::string::npos) << given << ": " << why;
    EXPECT_EQ(which, 1U);
  }
}

}  // namespace
