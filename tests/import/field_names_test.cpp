// The table of field names: each name names one field only, and the
// README lists every one, so that an author can look a header up.
#include "import/field_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support.h"

namespace {

TEST(Field_Names, EachNameIsOneFieldsAndTheReadmeListsIt) {
  const std::string readme = read_file(EXAMPLES_DIR "/../README.md");
  const std::size_t table = readme.find("| text or place | names |");
  ASSERT_NE(table, std::string::npos);
  const std::string listed = readme.substr(table, readme.find("\n\n", table) - table);
  std::set<std::string_view> seen;
  for (const Import_Field_Names& field : Import_Fields()) {
    for (std::size_t rank = 0; rank < field.names.size(); ++rank) {
      const std::string_view name = field.names[rank];
      EXPECT_TRUE(seen.insert(name).second) << name << " names two fields";
      const auto match = Import_Field_Of(" " + std::string(name) + "\t");
      ASSERT_TRUE(match) << name;
      EXPECT_EQ(match->field, field.field) << name;
      EXPECT_EQ(match->rank, rank) << name;
      EXPECT_NE(listed.find("`" + std::string(name) + "`"), std::string::npos)
          << name << " is not in the README's table of field names";
    }
  }
  EXPECT_EQ(Import_Field_Of("TELEFON")->field, Import_Field::tel);
  EXPECT_FALSE(Import_Field_Of("Breite"));  // as often a width
}

}  // namespace
