// The one-pass view against the stateless lookups, on generated descriptions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ini/ini_view.h"
#include "map/map.h"
#include "support.h"

namespace {

const std::vector<std::string> kSections = {
    "MapInfo",   "GeoMark0",  "GeoMark1",  "GeoMark2",   "GeoMark3", "GeoMark4", "GeoMark10",
    "GeoMark1x", "GeoMark01", "GeoMark12", "GeoMark100", "Geo",      "geomark1", ""};
const std::vector<std::string> kKeys = {"X", "Y",  "Xy",      "X ",       "Name", "Info", "Tel",
                                        "B", "Na", "GeoMark", "MAP_NAME", "",     ";X",   "x"};
const std::vector<std::string> kValues = {"0",   "1",  "-7", "42", "850206",     "",
                                          "abc", " 1", "1 ", "-",  "4294967297", "Caf\xC3\xA9",
                                          "a=b", "1x", "2",  "-0"};

// Picks from the generator's raw output, which is the same on every platform.
std::size_t pick(std::mt19937& rng, std::size_t n) {
  return rng() % n;
}

template <class T>
const T& any(std::mt19937& rng, const std::vector<T>& from) {
  return from[pick(rng, from.size())];
}

// A description full of what the rules have to get right: prefix collisions,
// repeated sections, empty values, comments, stray entries, overlong lines,
// lines without '=', NUL bytes, mixed line ends, a byte-order mark.
std::string random_description(std::mt19937& rng) {
  std::string text = pick(rng, 10) == 0 ? "\xEF\xBB\xBF" : "";
  if (pick(rng, 10) < 7) text += "[MapInfo]\nB=1\nGeoMark=1\n";
  const std::size_t lines = 5 + pick(rng, 60);
  // Now and then a long run of comments, so that reading the file in chunks
  // splits lines (overlong ones too) at the chunk's end.
  const std::size_t padding_at = pick(rng, 40) == 0 ? pick(rng, lines) : lines;
  for (std::size_t i = 0; i < lines; ++i) {
    if (i == padding_at) {
      const std::size_t width = 1 + pick(rng, 300);
      while (text.size() < 65536 - 200 + pick(rng, 400))
        text += "#" + std::string(width, 'p') + "\n";
    }
    std::string line;
    switch (pick(rng, 16)) {
      case 0:
      case 1:
      case 2:
      case 3:
        line = "[" + any(rng, kSections) + (pick(rng, 10) ? "]" : "") + (pick(rng, 10) ? "" : " x");
        break;
      case 11:
        line = "# comment";
        break;
      case 12:
        break;
      case 13:
        line = pick(rng, 2) ? "junk" : "   ";
        break;
      case 14:  // overlong: its tail looks like a header or an entry
        line = any(rng, kKeys) + "=" + std::string(280 + pick(rng, 200), 'v') +
               (pick(rng, 2) ? "[" + any(rng, kSections) + "]" : any(rng, kKeys) + "=5");
        break;
      case 15:
        line = any(rng, kKeys) + std::string(1, '\0') + "=" + any(rng, kValues);
        if (pick(rng, 2)) line = any(rng, kKeys) + "=" + any(rng, kValues) + '\0' + "9";
        break;
      default:
        line = any(rng, kKeys) + "=" + any(rng, kValues);
        if (pick(rng, 8) == 0) line += std::string(pick(rng, 300), 'w');
    }
    text += line;
    if (i + 1 < lines || pick(rng, 2)) text += pick(rng, 3) ? "\r\n" : "\n";
  }
  return text;
}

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

// Loads with the given loader from clean tables (the generated maps stay below 16 marks).
Snapshot load_with(void (*load)(const std::filesystem::path&), const std::filesystem::path& path) {
  std::fill_n(Mark.begin(), 16, Mark_Coord{});
  std::fill_n(MarkInfo.begin(), 16, Mark_Text{});
  MyMap = {};
  MAP_GeoMark_ID = 0;
  onError = false;
  load(path);
  Snapshot s{};
  std::copy_n(Mark.begin(), 16, s.coords.begin());
  std::copy_n(MarkInfo.begin(), 16, s.texts.begin());
  s.map = MyMap;
  s.last = MAP_GeoMark_ID;
  s.error = onError;
  return s;
}

// The one-pass load with its report on: the report must not change the tables.
void load_reporting(const std::filesystem::path& path) {
  std::vector<Diagnostic> diagnostics;
  Load_Map_IniFile(path, &diagnostics);
}

TEST(Ini_View, AnswersEveryQuestionLikeTheStatelessLookups) {
  Temp_Dir dir;
  const auto path = dir / "d.ini";
  std::mt19937 rng(20261215);
  for (int file = 0; file < 3000; ++file) {
    const std::string text = random_description(rng);
    write_file(path, text);
    Ini_View view(path);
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
    ASSERT_TRUE(load_with(&Load_Map_IniFile_Stateless, path) == load_with(&load_reporting, path))
        << "file " << file << "\n"
        << text;
  }
}

TEST(Ini_View, FindsTheAnsweringEntryAndItsLine) {
  Temp_Dir dir;
  write_file(dir / "d.ini", "# head\n[GeoMark10]\nXy=5\n\n[GeoMark1]\nX=7\n");
  Ini_View view(dir / "d.ini");
  const auto found = view.find("GeoMark1", "X");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->section, "GeoMark10");
  EXPECT_EQ(found->key, "Xy");
  EXPECT_EQ(found->value, "5");
  EXPECT_EQ(found->line, 3u);
  EXPECT_FALSE(view.find("GeoMark2", "X").has_value());

  Ini_View missing(dir / "absent.ini");
  EXPECT_FALSE(missing.opened());
  EXPECT_EQ(missing.error(), ENOENT);
  std::int32_t out = 0;
  missing.read_int("GeoMark1", "X", out);
  EXPECT_EQ(out, INI_NO_VALUE);
}

}  // namespace
