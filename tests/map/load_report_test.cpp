// What qrlfs tells the user on standard error about their description.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

const std::string kHead = "[MapInfo]\nMAP_NAME=T\nB=1\nGeoMark=1\n";  // lines 1-4

// A complete mark section: six lines.
std::string mark(int i) {
  return "[GeoMark" + std::to_string(i) + "]\nX=1\nY=2\nName=N\nInfo=I\nTel=T\n";
}

struct Report_Case {
  const char* what;
  std::string text;  // LF line ends; written with CRLF
  std::string err;
  int status;
};

void PrintTo(const Report_Case& c, std::ostream* os) {
  *os << c.what;
}

const std::string kFix = "; write B=1 in [MapInfo] to convert the marks\n";

const Report_Case kCases[] = {
    {"clean", kHead + mark(0) + mark(1), "", 0},
    {"B missing", "[MapInfo]\nGeoMark=1\n", "m.ini: error: [MapInfo] has no B" + kFix, 1},
    {"B with blanks", "[MapInfo]\nB = 1\nGeoMark=1\n",
     "m.ini:2: error: B is \" 1\", not an integer (the line reads \"B = 1\")" + kFix, 1},
    {"B is the no-value number", "[MapInfo]\nB=850206\n",
     "m.ini:2: error: B is 850206, the number that stands for \"no value\" (the line reads "
     "\"B=850206\")" +
         kFix,
     1},
    {"GeoMark missing", "[MapInfo]\nB=1\n",
     "m.ini: error: [MapInfo] has no GeoMark; write GeoMark=1 in [MapInfo] to convert the marks\n",
     1},
    {"GeoMark off", "[MapInfo]\nB=1\nGeoMark=0\n" + mark(0),
     "m.ini:3: warning: GeoMark is 0, not 1, so no mark is read: the mark file holds one empty "
     "mark\n",
     0},
    {"no GeoMark0", kHead,
     "m.ini: warning: there is no [GeoMark0], so the mark file holds one "
     "empty mark\n",
     0},
    {"section lacks a key",
     kHead + mark(0) + mark(1) + mark(2) + "[GeoMark3]\nX=1\nY=1\nName=N\nInfo=I\n",
     "m.ini:23: warning: [GeoMark3] has no Tel, so the marks end there: 3 marks converted\n", 0},
    {"empty text", kHead + mark(0) + "[GeoMark1]\nX=1\nY=1\nName=\nInfo=I\nTel=T\n",
     "m.ini:14: warning: Name in [GeoMark1] is empty, so the marks end there: 1 mark converted\n",
     0},
    {"coordinate no integer", kHead + mark(0) + "[GeoMark1]\nX=1.5\n",
     "m.ini:12: warning: X in [GeoMark1] is \"1.5\", not an integer, so the marks end there: 1 "
     "mark converted\n",
     0},
    {"control bytes are escaped", kHead + "[GeoMark0]\nX=\x1b[31m\n",
     "m.ini:6: warning: X in [GeoMark0] is \"\\x1b[31m\", not an integer, so the marks end there: "
     "1 mark converted\n",
     0},
    {"gap", kHead + mark(0) + mark(1) + mark(3),
     "m.ini:17: warning: [GeoMark3] is never read: the marks end at GeoMark2\n", 0},
    {"section answers by prefix", kHead + mark(0) + mark(10) + mark(2),
     "m.ini:11: warning: [GeoMark10] answers for [GeoMark1]: section names match by their "
     "start\n",
     0},
    {"key answers by prefix", kHead + "[GeoMark0]\nXy=5\nY=1\nName=N\nInfo=I\nTel=T\n",
     "m.ini:6: warning: the key \"Xy\" answers for X in [GeoMark0]: keys match by their start\n",
     0},
    {"texts cut",
     "[MapInfo]\nMAP_NAME=" + std::string(300, 'm') +
         "\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\nName=" + std::string(40, 'n') +
         "\nInfo=I\nTel=T\n",
     "m.ini:2: warning: MAP_NAME in [MapInfo] is 290 bytes, cut to fit the 255 bytes it may "
     "hold\n"
     "m.ini:8: warning: Name in [GeoMark0] is 40 bytes, cut to fit the 31 bytes it may hold\n",
     0},
};

class Report : public testing::TestWithParam<Report_Case> {};

TEST_P(Report, PrintsExactlyTheseLines) {
  const Report_Case& c = GetParam();
  Temp_Dir dir;
  write_file(dir / "m.ini", crlf(c.text));
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, Report, testing::ValuesIn(kCases));

TEST(Report, UnopenableDescription) {
  Temp_Dir dir;
  const Run_Result r = run({QRLFS_BIN, "absent.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.err, "absent.ini: error: cannot open the description: No such file or directory\n");
  EXPECT_EQ(r.status, 1);
}

// Once a crash: a directory reports a huge size, and the whole of it was allocated.
TEST(Report, DirectoryGivenAsDescription) {
  Temp_Dir dir;
  std::filesystem::create_directory(dir / "maps.ini");
  const Run_Result r = run({QRLFS_BIN, "maps.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.err, "maps.ini: error: cannot open the description: Is a directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"maps.ini"});
}

TEST(Report, SectionsBeyondTheCapacity) {
  std::string text = kHead;
  for (int i = 0; i <= 8161; ++i) text += mark(i);
  Temp_Dir dir;
  write_file(dir / "m.ini", text);
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path()});
  // [GeoMark8160] starts after the head and 8160 six-line sections.
  EXPECT_EQ(r.err, "m.ini:" + std::to_string(4 + 6 * 8160 + 1) +
                       ": warning: [GeoMark8160] and any later mark sections are never read: a "
                       "map holds at most 8160 marks\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
