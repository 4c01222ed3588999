// The roles a table of paths gives an element, by the elements open around it.
#include "import/xml_paths.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(Xml_Paths, RootedSuffixAndGapPathsInAnyCase) {
  enum { root, anywhere, child, deep, rooted_child };
  constexpr Xml_Role_Path kTable[] = {
      {"/gpx", root},
      {"wpt", anywhere},
      {"wpt/name", child},
      {"wpt//ext//tel", deep, true},
      {"/gpx/metadata/name", rooted_child},
  };
  struct Case {
    std::vector<std::string> open;  // the root first, the element last
    std::vector<int> roles;
  };
  for (const Case& c : std::vector<Case>{
           {{"gpx"}, {root}},
           {{"kml"}, {}},
           {{"gpx", "gpx"}, {}},  // only the root is /gpx
           {{"gpx", "wpt"}, {anywhere}},
           {{"gpx", "rte", "wpt"}, {anywhere}},
           {{"gpx", "wpt", "name"}, {child}},
           {{"gpx", "wpt", "x", "name"}, {}},  // not right inside a wpt
           {{"gpx", "wpt", "ext", "tel"}, {deep}},
           {{"gpx", "wpt", "a", "EXT", "b", "c", "Tel"}, {deep}},
           {{"gpx", "ext", "tel"}, {}},
           {{"gpx", "metadata", "name"}, {rooted_child}},
           {{"gpx", "x", "metadata", "name"}, {}},
       }) {
    Xml_Paths paths(kTable);
    std::vector<int> roles;
    for (const std::string& name : c.open) {
      const auto got = paths.enter(name);
      roles.assign(got.begin(), got.end());
    }
    EXPECT_EQ(roles, c.roles) << ::testing::PrintToString(c.open);
    EXPECT_EQ(paths.depth(), c.open.size());
    EXPECT_EQ(std::vector<int>(paths.roles().begin(), paths.roles().end()), c.roles);
    paths.leave();
    EXPECT_EQ(paths.depth(), c.open.size() - 1);
  }
}

// The roles an element plays are kept for each path met, up to a bound of
// paths: a long walk through many paths, with a few met again and again,
// gives each element the roles that a fresh table gives its path.
TEST(Xml_Paths, AnElementPlaysTheSameRolesOnEveryVisit) {
  constexpr Xml_Role_Path kTable[] = {
      {"/gpx", 0},
      {"wpt", 1},
      {"wpt/name", 2},
      {"wpt//ext//tel", 3, true},
      {"/gpx/metadata/name", 4},
  };
  const std::vector<std::string> names = {
      "gpx", "wpt", "name", "ext", "EXT", "tel", "metadata", "x", std::string(30, 'n')};
  std::mt19937 rng(20270103);
  Xml_Paths walked(kTable);
  std::vector<std::string> open;
  for (int step = 0; step < 40000; ++step) {
    if (!open.empty() && (open.size() == 9 || rng() % 3 == 0)) {
      walked.leave();
      open.pop_back();
      continue;
    }
    open.push_back(names[rng() % names.size()]);
    const auto got = walked.enter(open.back());
    Xml_Paths fresh(kTable);
    std::span<const int> expected;
    for (const std::string& name : open) expected = fresh.enter(name);
    ASSERT_EQ(std::vector<int>(got.begin(), got.end()),
              std::vector<int>(expected.begin(), expected.end()))
        << ::testing::PrintToString(open);
  }
}

}  // namespace
