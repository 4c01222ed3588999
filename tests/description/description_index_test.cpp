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

struct Snapshot {
  std::array<Mark_Coord, 16> coords;
  std::array<Mark_Text, 16> texts;
  Map_Settings map;
  std::uint64_t last;
  bool error;

  bool operator==(const Snapshot& o) const {
    return std::memcmp(&coords, &o.coords, sizeof coords) == 0 &&
           std::memcmp(&texts, &o.texts, sizeof texts) == 0 && map.MapName == o.map.MapName &&
           map.B == o.map.B && map.GeoMark == o.map.GeoMark && last == o.last && error == o.error;
  }
};

// The first 16 marks of a map and its settings (the generated maps stay below 16 marks).
Snapshot snapshot(const Map& map) {
  Snapshot s{};
  std::copy_n(map.marks.all_coords().begin(), 16, s.coords.begin());
  std::copy_n(map.marks.all_texts().begin(), 16, s.texts.begin());
  s.map = map.settings;
  s.last = map.count() - 1;
  s.error = map.error;
  return s;
}

// The one-pass load with its report on: the report must not change the map.
Snapshot load_reporting(const std::filesystem::path& path) {
  Diagnostics messages;
  return snapshot(Map_Load(path, &messages));
}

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
    ASSERT_TRUE(snapshot(Map_Load_Stateless(path)) == load_reporting(path))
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

  const Description_Index missing(dir / "absent.ini");
  EXPECT_FALSE(missing.opened());
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_FALSE(missing.answer(Description_Index::mark_section(1), 0).has_value());
}

}  // namespace
