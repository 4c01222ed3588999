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

namespace {

// A season's new marks added to a map: every mark already there keeps its
// number, the new ones come after them, and a near-duplicate (the same
// place within a few pixels, a name that reads alike) is left out.
TEST(Description_Import, NewMarksGoIntoTheMapAfterItsOwn) {
  Temp_Dir dir;
  const std::string map = (dir / "map.ini").string();
  write_file(dir / "map.ini", "[MapInfo]\nMAP_NAME=Harbour\nB=1\nGeoMark=1\n" + section(0) +
                                  "[GeoMark1]\nX=100\nY=100\nName=Caf\xC3\xA9 Luitpold\nInfo=i\n"
                                  "Tel=1\n" +
                                  section(2));
  write_file(dir / "new.csv",
             "X,Y,Name,Tel,Info\n"
             "101,102,cafe  LUITPOLD,1,i\n"        // a near-duplicate of mark 1
             "300,300,Caf\xC3\xA9 Luitpold,1,i\n"  // the same name far away: a mark of its own
             "7,8,Pier,1,i\n");
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--into", map, (dir / "new.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("new.csv:2: note: the map's mark 1, \"Caf\xC3\xA9 Luitpold\", lies 2.2 px "
                       "away with a name that reads alike: left out (--keep-duplicates keeps it)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("map.ini: note: 3 marks kept in their places, 2 added after them, 1 "
                       "near-duplicate left out; against the map as it converts now: 2 added, 0 "
                       "removed, 0 moved, 0 changed, 3 the same\n"),
            std::string::npos)
      << r.err;
  const std::string text = read_file(map);
  EXPECT_NE(text.find("[GeoMark1]\r\nX=100\r\nY=100\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[GeoMark3]\r\nX=300\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[GeoMark4]\r\nX=7\r\nY=8\r\nName=Pier\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[GeoMark5]"), std::string::npos) << text;
  EXPECT_NE(text.find("MAP_NAME=Harbour\r\n"), std::string::npos);

  // Kept when asked, and written elsewhere with -o, the map left as it was; the review says
  // what became of each new mark.
  const std::string out = (dir / "out.ini").string(), review = (dir / "review.csv").string();
  const Run_Result kept = run({QRLFS_IMPORT_BIN, "--into", map, "--keep-duplicates", "--review",
                               review, "-o", out, (dir / "new.csv").string()});
  const std::string csv = (dir / "new.csv").string();
  EXPECT_EQ(read_file(review),
            "status,number,file,line,name,x,y,like,like_name,px\r\n"
            "near-duplicate kept,5," +
                csv +
                ",2,cafe  LUITPOLD,101,102,1,Caf\xC3\xA9 Luitpold,2.2\r\n"
                "near-duplicate kept,6," +
                csv +
                ",3,Caf\xC3\xA9 Luitpold,300,300,3,Caf\xC3\xA9 Luitpold,0.0\r\n"
                "near-duplicate kept,7," +
                csv + ",4,Pier,7,8,4,Pier,0.0\r\n");
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(read_file(out).find("[GeoMark7]\r\nX=7\r\n"), std::string::npos);
  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "--review", review, csv}).status, 2);
  EXPECT_EQ(read_file(map), text);
  EXPECT_EQ(
      run({QRLFS_IMPORT_BIN, "--into", map, "--near", "x", (dir / "new.csv").string()}).status, 2);

  // A map with a section deleted by hand: the device finds the marks after the gap only now.
  write_file(dir / "gap.ini", "[MapInfo]\nB=1\nGeoMark=1\n" + section(0) + section(2));
  const Run_Result gap =
      run({QRLFS_IMPORT_BIN, "--into", (dir / "gap.ini").string(), "-o", out, csv});
  EXPECT_NE(gap.err.find(": note: 2 marks kept in their places, 3 added after them, 0 "
                         "near-duplicates left out; against the map as it converts now: 4 added, "
                         "0 removed, 0 moved, 0 changed, 1 the same\n"),
            std::string::npos)
      << gap.err;
}

}  // namespace
