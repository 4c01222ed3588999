// The one-pass view against the stateless lookups, on generated descriptions.
#include "ini/ini_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "description/description.h"
#include "reference/front.h"
#include "reference/stateless.h"
#include "ini/generate.h"
#include "io/diagnostics.h"
#include "map/map.h"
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

TEST(Ini_View, AnswersEveryQuestionLikeTheStatelessLookups) {
  Temp_Dir dir;
  const auto path = dir / "d.ini";
  std::mt19937 rng(20261215);
#ifdef _WIN32
  constexpr int kFiles = 400;  // each lookup opens the file: slow under Wine, and the same logic
#else
  constexpr int kFiles = 4000;
#endif
  for (int file = 0; file < kFiles; ++file) {
    // Maps as people write them take the view's quick way through a file in order.
    const std::string text = file % 4 == 3 ? random_map(rng) : random_description(rng);
    write_file(path, text);
    Ini_View view(path, DESCRIPTION_INI_SCHEME);
    ASSERT_TRUE(view.opened());
    for (int q = 0; q < 30; ++q) {
      const std::string& section = any(rng, kSections);
      const std::string& key = any(rng, kKeys);
      std::int32_t stateless = 0, one_pass = 1;
      FAT_Read_Ini_File_Int(path, section, key, stateless);
      view.read_int(section, key, one_pass);
      ASSERT_EQ(stateless, one_pass) << "file " << file << " [" << section << "] " << key << "\n"
                                     << text;
      // A small destination half the time, to take the cut as well.
      const std::size_t size = pick(rng, 2) ? 300 : 17;
      std::string want(size, static_cast<char>('a' + pick(rng, 26))), got = want;
      FAT_Read_Ini_File_Char(path, section, key, want);
      view.read_char(section, key, got);
      ASSERT_EQ(want, got) << "file " << file << " [" << section << "] " << key << "\n" << text;
    }
    ASSERT_TRUE(snapshot(Map_Load_Stateless(path)) == load_reporting(path))
        << "file " << file << "\n"
        << text;
  }
}

TEST(Ini_View, FindsTheAnsweringEntryAndItsLine) {
  Temp_Dir dir;
  write_file(dir / "d.ini", "# head\n[GeoMark10]\nXy=5\n\n[GeoMark1]\nX=7\n");
  Ini_View view(dir / "d.ini", DESCRIPTION_INI_SCHEME);
  const auto found = view.find("GeoMark1", "X");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->section, "GeoMark10");
  EXPECT_EQ(found->key, "Xy");
  EXPECT_EQ(found->value, "5");
  EXPECT_EQ(found->line, 3u);
  EXPECT_FALSE(view.find("GeoMark2", "X").has_value());

  Ini_View missing(dir / "absent.ini", DESCRIPTION_INI_SCHEME);
  EXPECT_FALSE(missing.opened());
  EXPECT_EQ(missing.error(), ENOENT);
  std::int32_t out = 0;
  missing.read_int("GeoMark1", "X", out);
  EXPECT_EQ(out, INI_NO_VALUE);
}

}  // namespace
