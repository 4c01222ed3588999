// End to end: the qrlfs executable on description files in a temporary directory.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

// Goes to standard output before the Reading line, even when the description then turns out to be
// missing.
const std::string kBanner = "Quarlo FileSystem Convert System v0.1\n";
const std::string kUsage = "QRLFS Convert System v0.1\nQRLFS <ini>\n";

// Complete sections 0 to 2, hence "Number of GeoMark=3"; crlf() supplies the CR that the printed
// map name keeps.
const std::string kThreeMarks = crlf(
    "[MapInfo]\nMAP_NAME=Testport\nB=1\nGeoMark=1\n"
    "[GeoMark0]\nX=1\nY=2\nName=Pier\nInfo=Old pier\nTel=111\n"
    "[GeoMark1]\nX=-3\nY=4\nName=Inn\nInfo=Rooms\nTel=222\n"
    "[GeoMark2]\nX=5\nY=-6\nName=Church\nInfo=Bells\nTel=333\n");

// Puts the path of the built executable before the arguments, so convert({}) runs it with argv[0]
// alone.
Run_Result convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QRLFS_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

TEST(Command, NoArgumentPrintsNothingOnStdoutAndFails) {
  const Run_Result r = convert({});
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
  EXPECT_NE(r.status, 0);
}

TEST(Command, MissingDescriptionPrintsUsageAndCreatesNothing) {
  Temp_Dir dir;
  const std::string path = (dir / "absent.ini").string();
  const Run_Result r = convert({path});
  // The usage text follows the banner and the path; it does not replace them.
  EXPECT_EQ(r.out, kBanner + "Reading " + path + "\n" + kUsage);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(Command, DescriptionWithoutSwitchesPrintsUsage) {
  Temp_Dir dir;
  write_file(dir / "m.ini", crlf("[MapInfo]\nMAP_NAME=X\nB=1\n"));
  const Run_Result r = convert({(dir / "m.ini").string()});
  EXPECT_EQ(r.out, kBanner + "Reading " + (dir / "m.ini").string() + "\n" + kUsage);
  EXPECT_NE(r.status, 0);
}

TEST(Command, ReportsNameWithItsCrAndTheNumberOfMarks) {
  Temp_Dir dir;
  // The name holds %s and %n because the path is printed back: used as a format string it would
  // not come out unchanged.
  const std::string path = (dir / "map%s%n.ini").string();
  write_file(path, kThreeMarks);
  const std::string head =
      kBanner + "Reading " + path + "\n" + "Map Name=Testport\r\n" + "Number of GeoMark=3\n";
  const Run_Result r = convert({path});
  // Only the start is compared; what follows the count is left open here.
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // Arguments after the first change neither this head nor the status.
  const Run_Result extra = convert({path, "ignored", "--too"});
  EXPECT_EQ(extra.out.substr(0, head.size()), head);
  EXPECT_EQ(extra.status, 0);
}

TEST(Command, MapNameLineWithoutNameHoldsOnlyCr) {
  Temp_Dir dir;
  // With B other than 1 no mark is read, yet the count shown is 1, for the one empty mark.
  write_file(dir / "m.ini", crlf("[MapInfo]\nB=2\n"));
  const Run_Result r = convert({(dir / "m.ini").string()});
  const std::string head = kBanner + "Reading " + (dir / "m.ini").string() + "\n" +
                           "Map Name=\r\n" + "Number of GeoMark=1\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
