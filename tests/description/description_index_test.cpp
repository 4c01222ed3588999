// The index of one scan against the stateless lookups, on generated descriptions.
#include "description/description_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "description/description.h"
#include "ini/generate.h"
#include "ini/io_ini.h"
#include "io/diagnostics.h"
#include "map/map.h"
#include "reference/front.h"
#include "reference/stateless.h"
#include "support.h"

namespace {

// The generated maps stay below 16 marks.
constexpr std::size_t kMarks = 16;

TEST(Description_Index, AnswersEveryQuestionLikeTheStatelessLookups) {
  Temp_Dir dir;
  const auto path = dir / "d.ini";
  std::mt19937 rng(20261215);
#ifdef _WIN32
  constexpr int kFiles = 400;  // each lookup opens the file: slow under Wine, and the same logic
#else
  constexpr int kFiles = 4000;
#endif
  for (int file = 0; file < kFiles; ++file) {
    // Maps as people write them, and descriptions full of what the rules must get right.
    const std::string text = file % 4 == 3 ? random_map(rng) : random_description(rng);
    write_file(path, text);
    const auto disagrees = Reference_Index_Disagrees(path);
    ASSERT_FALSE(disagrees) << "file " << file << ": " << *disagrees << "\n" << text;
    ASSERT_TRUE(Reference_Tables_Of<kMarks>(Map_Load_Stateless(path)) ==
                Reference_Load_Reporting<kMarks>(path))
        << "file " << file << "\n"
        << text;
  }
}

TEST(Description_Index, FindsTheAnsweringEntryAndWhereItStands) {
  Temp_Dir dir;
  write_file(dir / "d.ini",
             "# "
             "head\n[MapInfo]\nB=1\nB=2\n[GeoMark10]\nXy=5\n\n[GeoMark1]\nX=7\nX=8\n[GeoMark1]\n["
             "GeoMark10]\nXy=6\nXy=7\n");
  const Description_Index index(dir / "d.ini");
  const auto found = index.answer(Description_Index::mark_section(1), 0);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->key, "Xy");
  EXPECT_EQ(found->value, "5");
  EXPECT_FALSE(found->as_asked);
  EXPECT_EQ(index.document().line_of(found->offset), 6u);
  EXPECT_EQ(index.document().name_at(
                index.document().headers()[index.document().header_of(found->offset)]),
            "GeoMark10");
  EXPECT_FALSE(index.answer(Description_Index::mark_section(2), 0).has_value());
  EXPECT_EQ(index.document().line_of(*index.exact_header(Description_Index::mark_section(1))), 8u);
  // Repeats count where the section named so is its first with entries.
  EXPECT_EQ(index.repeat_count(Description_Index::mark_section(1)), 0u);
  EXPECT_EQ(index.repeat_count(Description_Index::mark_section(10)), 0u);
  EXPECT_EQ(index.repeat_count(Description_Index::kMapSection), 1u);
  EXPECT_FALSE(index.in_order());

  // A key longer than a word still reaches its '='.
  write_file(dir / "long.ini", "[MapInfo]\r\nMAP_NAMEsections ans=Seed\r\n");
  const Description_Index long_key(dir / "long.ini");
  const auto name = long_key.answer(Description_Index::kMapSection, 0);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->key, "MAP_NAMEsections ans");
  EXPECT_EQ(name->value, "Seed");

  // A header that is the prefix alone is no mark's, and answers for none.
  write_file(dir / "prefix.ini", "[MapInfo]\r\nB=1\r\nGeoMark=1\r\n[GeoMark]\r\nX=1\r\n");
  const Description_Index prefix(dir / "prefix.ini");
  EXPECT_FALSE(prefix.exact_header(Description_Index::mark_section(0)).has_value());
  EXPECT_FALSE(prefix.answer(Description_Index::mark_section(0), 0).has_value());
  EXPECT_FALSE(prefix.only_sections_up_to(std::nullopt));

  const Description_Index missing(dir / "absent.ini");
  EXPECT_FALSE(missing.opened());
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_FALSE(missing.answer(Description_Index::mark_section(1), 0).has_value());
}

}  // namespace
