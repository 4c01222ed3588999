// A description as a source of marks: a section deleted by hand or moved
// out of order ends the converter's marks; read by qrlfs-import, every
// section becomes a mark again, numbered from 0 in the order of numbers.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support.h"

namespace {

std::string section(int n, const std::string& x = "") {
  const std::string i = std::to_string(n);
  return "[GeoMark" + i + "]\nX=" + (x.empty() ? i : x) + "\nY=" + i + "\nName=Mark " + i +
         "\nInfo=Info " + i + "\nTel=" + i + "\n";
}

TEST(Description_Import, SectionsDeletedOrMovedAreRenumbered) {
  Temp_Dir dir;
  std::string old = "[MapInfo]\nMAP_NAME=Harbour\nB=1\nGeoMark=1\n";
  for (int i = 0; i < 42; ++i) {
    if (i != 5) old += section(i == 7 ? 9 : i == 9 ? 7 : i);  // 5 deleted, 7 and 9 swapped
  }
  write_file(dir / "old.ini", old);
  const Run_Result converted = run({QRLFS_BIN, "-q", (dir / "old.ini").string()});
  EXPECT_NE(converted.err.find("qrlfs-import renumbers the sections from 0, keeping the 36 marks "
                               "after it (qrlfs-import -o renumbered.ini " +
                               (dir / "old.ini").string() + ")"),
            std::string::npos)
      << converted.err;

  const std::string renumbered = (dir / "new.ini").string();
  const Run_Result imported = run({QRLFS_IMPORT_BIN, "-o", renumbered, (dir / "old.ini").string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, (dir / "old.ini").string() +
                              ": note: MAP_NAME is the file's own name for the map, \"Harbour\"; "
                              "--map-name gives another\n" +
                              (dir / "old.ini").string() +
                              ":35: note: 36 sections renumbered from 0 in the order of their "
                              "numbers, the first here: [GeoMark6] is now [GeoMark5]\n" +
                              (dir / "old.ini").string() + ": 2 notes\n");
  const std::string text = read_file(renumbered);
  EXPECT_NE(text.find("[GeoMark40]\r\nX=41\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[GeoMark6]\r\nX=7\r\nY=7\r\nName=Mark 7\r\n"), std::string::npos) << text;
  const Run_Result all = run({QRLFS_BIN, renumbered});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("Number of GeoMark=41\n"), std::string::npos) << all.out;
  EXPECT_EQ(all.err, "");
}

TEST(Description_Import, EachSlipAtItsLine) {
  Temp_Dir dir;
  const std::string path = (dir / "d.ini").string();
  write_file(dir / "d.ini", "[MapInfo]\nB=1\nGeoMark=1\n" + section(0) + section(1, "x") +
                                "[GeoMark2]\nY=2\nName=N\n" + section(0));
  const Run_Result r = run({QRLFS_IMPORT_BIN, path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, path + ":11: error: X in [GeoMark1] is \"x\", not an integer\n" + path +
                       ":16: error: [GeoMark2] has no X\n" + path +
                       ":19: warning: [GeoMark0] appears again (first at line 4): the first is "
                       "read\n" +
                       path + ": 2 errors, 1 warning\n");
}

}  // namespace
