// The roles a table of paths gives an element, by the elements open around it.
#include "import/xml_paths.h"

#include <gtest/gtest.h>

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

}  // namespace
