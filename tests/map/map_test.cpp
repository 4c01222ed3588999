#include "map/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "ini/io_ini.h"
#include "map/shared_marks.h"
#include "reference/front.h"
#include "reference/stateless.h"
#include "support.h"

using namespace std::string_literals;

namespace {

const std::string kHead = "[MapInfo]\nMAP_NAME=Testport\nB=1\nGeoMark=1\n";

// One complete mark section with texts derived from its number.
std::string mark(int i, int x, int y) {
  // The number goes into the texts as well, so a test can tell which section filled a slot:
  // "Name10" in slot 1 means that [GeoMark10] answered.
  const std::string n = std::to_string(i);
  return "[GeoMark" + n + "]\nX=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\nName=Name" +
         n + "\nInfo=Info" + n + "\nTel=Tel" + n + "\n";
}

using Load_Fn = Map (*)(const std::filesystem::path&);

// Every case runs through the one-pass load and the stateless reference load.
class Loader : public testing::TestWithParam<Load_Fn> {
 protected:
  // Overwrites the same file and the whole of map_, so a test can call it in a loop without
  // results of the case before.
  void load(const std::string& text) {
    write_file(dir_ / "map.ini", crlf(text));
    map_ = GetParam()(dir_ / "map.ini");
  }

  // Takes the slot in the table, not the number in the section header; the two differ when another
  // section answers.
  std::string name(std::size_t i) const {
    return std::string(Mark_Field_Text(map_.marks.all_texts()[i].Name));
  }
  std::string tel(std::size_t i) const {
    return std::string(Mark_Field_Text(map_.marks.all_texts()[i].Tel));
  }
  std::string info(std::size_t i) const {
    return std::string(Mark_Field_Text(map_.marks.all_texts()[i].Info));
  }

  Temp_Dir dir_;
  Map map_;
};

TEST_P(Loader, ReadsCompleteMarksInOrder) {
  load(kHead + mark(0, 10, -20) + mark(1, 11, 21) + mark(2, -12, 22));
  EXPECT_FALSE(map_.error);
  EXPECT_EQ(map_.count() - 1, 2u);
  EXPECT_EQ(std::string(map_.settings.MapName.data(), 10), "Testport\r\0"s);
  EXPECT_TRUE(map_.settings.B && map_.settings.GeoMark);
  EXPECT_EQ(map_.marks.all_coords()[0].X, 10);
  EXPECT_EQ(map_.marks.all_coords()[0].Y, -20);
  EXPECT_EQ(map_.marks.all_coords()[2].X, -12);
  EXPECT_EQ(name(1), "Name1");
  EXPECT_EQ(info(1), "Info1");
  EXPECT_EQ(tel(2), "Tel2");
}

TEST_P(Loader, StopsAtTheFirstGap) {
  load(kHead + mark(0, 0, 0) + mark(1, 1, 1) + mark(2, 2, 2) + mark(3, 3, 3) + mark(4, 4, 4) +
       mark(6, 6, 6));
  EXPECT_EQ(map_.count() - 1, 4u);
  EXPECT_EQ(map_.marks.all_coords()[6].X, 0) << "GeoMark6 is never read";
}

TEST_P(Loader, PrefixMatchLetsGeoMark10AnswerForAMissingGeoMark1) {
  load(kHead + mark(0, 0, 0) + mark(10, 100, 101) + mark(2, 2, 2));
  EXPECT_EQ(map_.count() - 1, 2u);
  EXPECT_EQ(map_.marks.all_coords()[1].X, 100);
  EXPECT_EQ(name(1), "Name10");
}

TEST_P(Loader, IncompleteMarksEndTheList) {
  // What each description leaves: last counted mark, and mark 0 or the incomplete mark.
  const struct {
    const char* what;
    std::string text;
    std::uint64_t last;
    std::size_t probe;
    Mark_Coord xy;
    const char* name;
  } cases[] = {
      {"mark 0 without Tel still counts",
       kHead + "[GeoMark0]\nX=5\nY=6\nName=N\nInfo=I\n",
       0,
       0,
       {5, 6},
       "N"},
      {"mark 0 without X is all zero",
       kHead + "[GeoMark0]\nY=6\nName=N\nInfo=I\nTel=T\n",
       0,
       0,
       {0, 0},
       ""},
      {"empty Name ends the list after X and Y were stored",
       kHead + mark(0, 0, 0) + mark(1, 1, 1) + mark(2, 2, 2) +
           "[GeoMark3]\nX=33\nY=34\nName=\nInfo=I\nTel=T\n",
       2,
       3,
       {33, 34},
       ""},
      {"X of 850206 ends the list and is set back to 0",
       kHead + mark(0, 0, 0) + "[GeoMark1]\nX=850206\nY=1\nName=N\nInfo=I\nTel=T\n",
       0,
       1,
       {0, 0},
       ""},
      {"Y that is no integer ends the list",
       kHead + mark(0, 0, 0) + "[GeoMark1]\nX=7\nY=1.5\n",
       0,
       1,
       {7, 0},
       ""},
  };
  for (const auto& c : cases) {
    load(c.text);
    EXPECT_FALSE(map_.error) << c.what;
    EXPECT_EQ(map_.count() - 1, c.last) << c.what;
    EXPECT_EQ(map_.marks.all_coords()[c.probe].X, c.xy.X) << c.what;
    EXPECT_EQ(map_.marks.all_coords()[c.probe].Y, c.xy.Y) << c.what;
    EXPECT_EQ(name(c.probe), c.name) << c.what;
  }
}

TEST_P(Loader, Switches) {
  const struct {
    const char* what;
    std::string text;
    bool error;
    bool b;
    bool geomark;
  } cases[] = {
      {"B missing", "[MapInfo]\nGeoMark=1\n" + mark(0, 1, 1), true, false, false},
      {"B no integer", "[MapInfo]\nB = 1\nGeoMark=1\n" + mark(0, 1, 1), true, false, false},
      {"GeoMark missing", "[MapInfo]\nB=1\n" + mark(0, 1, 1), true, true, false},
      {"B other than 1: no marks, GeoMark not needed", "[MapInfo]\nB=2\n" + mark(0, 1, 1), false,
       false, false},
      {"GeoMark other than 1: no marks", "[MapInfo]\nB=1\nGeoMark=0\n" + mark(0, 1, 1), false, true,
       false},
  };
  for (const auto& c : cases) {
    load(c.text);
    EXPECT_EQ(map_.error, c.error) << c.what;
    EXPECT_EQ(map_.settings.B, c.b) << c.what;
    EXPECT_EQ(map_.settings.GeoMark, c.geomark) << c.what;
    EXPECT_EQ(map_.count() - 1, 0u) << c.what;
    EXPECT_EQ(map_.marks.all_coords()[0].X, 0) << c.what << ": no mark is read";
  }
}

// Coordinates read as the integer rule says: digits only, a minus sign
// first, wrapped to 32 bits; anything else is no integer and ends the marks.
TEST_P(Loader, CoordinatesAreIntegersByTheRule) {
  const struct {
    std::string text;
    std::int32_t value;  // 0 where the text is no integer
    bool read;
  } cases[] = {
      {"0", 0, true},
      {"7", 7, true},
      {"-7", -7, true},
      {"12345678", 12345678, true},
      {"-99999999", -99999999, true},
      {"00000042", 42, true},
      {"-0", 0, true},
      {"123456789", 123456789, true},
      {"2147483648", INT32_MIN, true},
      {"4294967297", 1, true},
      {"-", 0, true},
      {"", 0, false},
      {"1:", 0, false},
      {"/1", 0, false},
      {"1 ", 0, false},
      {"+1", 0, false},
      {"12345\xC3\xA9", 0, false},
      {"9999999:", 0, false},
      {"850206", 0, false},
  };
  for (const auto& c : cases) {
    load(kHead + "[GeoMark0]\nX=" + c.text + "\nY=3\nName=N\nInfo=I\nTel=T\n");
    EXPECT_EQ(map_.marks.all_coords()[0].X, c.value) << c.text;
    EXPECT_EQ(map_.count(), 1u) << c.text;  // mark 0 counts whatever it holds
    EXPECT_EQ(map_.marks.all_coords()[0].Y, c.read ? 3 : 0) << c.text;
  }
}

TEST_P(Loader, MissingNameOrFileLeavesLoneCr) {
  load("[MapInfo]\nB=1\nGeoMark=1\n" + mark(0, 1, 1));
  // The CR is there without a name too, so an empty name is one byte long, not zero.
  EXPECT_EQ(map_.settings.MapName[0], '\r');
  EXPECT_EQ(map_.settings.MapName[1], '\0');

  map_ = GetParam()(dir_ / "absent.ini");
  EXPECT_TRUE(map_.error);
  EXPECT_EQ(map_.settings.MapName[0], '\r');
}

TEST_P(Loader, LongTextsAreCutToTheirFields) {
  const std::string name(40, 'n'), tel(40, 't'), info(250, 'i'), map_name(290, 'm');
  // 30 ASCII bytes and a two-byte character: 32 bytes, cut before the character.
  const std::string utf8_name = std::string(30, 'u') + "\xC3\xA9";
  load("[MapInfo]\nMAP_NAME=" + map_name + "\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\nName=" + name +
       "\nInfo=" + info + "\nTel=" + tel + "\n[GeoMark1]\nX=1\nY=2\nName=" + utf8_name +
       "\nInfo=i\nTel=t\n");
  EXPECT_EQ(map_.count() - 1, 1u);
  EXPECT_EQ(std::string(map_.settings.MapName.data(), 256), std::string(255, 'm') + "\r");
  EXPECT_EQ(name.substr(0, 31), this->name(0));
  EXPECT_EQ(tel.substr(0, 30), this->tel(0));
  EXPECT_EQ(info.substr(0, 191), this->info(0));
  EXPECT_EQ(map_.marks.all_texts()[0].Name[31], '\0');
  EXPECT_EQ(map_.marks.all_texts()[0].Tel[30], '\0');
  EXPECT_EQ(map_.marks.all_texts()[0].Info[191], '\0');
  EXPECT_EQ(std::string(30, 'u'), this->name(1));
}

// The unary plus turns the lambda into a plain function pointer, which is what Load_Fn, the
// parameter type, holds.
INSTANTIATE_TEST_SUITE_P(OnePass, Loader, testing::Values(+[](const std::filesystem::path& p) {
                           return Map_Load(p);
                         }));
INSTANTIATE_TEST_SUITE_P(Stateless, Loader, testing::Values(&Map_Load_Stateless));

// The stateless load is quadratic; the differential test shows both agree.
// Loaded through the global tables, which hold what the value holds.
TEST(Loader_Capacity, ReadsAllMarksUpToTheCapacity) {
  std::string text = kHead;
  // The loop includes MAX_GEOMARK, so the text has one section more than fit; the last index must
  // still be MAX_GEOMARK - 1.
  for (int i = 0; i <= static_cast<int>(MAX_GEOMARK); ++i) text += mark(i, i, -i);
  Temp_Dir dir;
  write_file(dir / "map.ini", text);
  // Cleared first, so that texts found afterwards come from this load.
  MarkInfo = {};
  Load_Map_IniFile(dir / "map.ini");
  EXPECT_EQ(MAP_GeoMark_ID, MAX_GEOMARK - 1);
  EXPECT_EQ(Mark[8159].Y, -8159);
  EXPECT_EQ(Mark_Field_Text(MarkInfo[8159].Name), "Name8159");
}

}  // namespace

// Names of every length a field holds share only when their texts are equal,
// whatever stands after the NUL or in the field's last byte.
TEST(Shared_Marks, NamesShareByTheirTextAlone) {
  Marks marks(16);
  std::vector<std::string> names;
  for (const std::size_t length :
       std::initializer_list<std::size_t>{0, 1, 7, 8, 9, 15, 16, 23, 24, 30, 31}) {
    names.push_back(std::string(length, 'n'));
  }
  marks.set_count(2 * names.size() + 2);
  const auto texts = marks.all_texts();
  const auto coords = marks.all_coords();
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const std::size_t copy : {i, names.size() + i}) {
      auto& field = texts[copy].Name;
      std::fill(field.begin(), field.end(), copy == i ? '\0' : 'x');  // garbage past the text
      std::copy(names[i].begin(), names[i].end(), field.begin());
      if (names[i].size() < field.size() - 1) field[names[i].size()] = '\0';
      coords[copy] = {static_cast<std::int32_t>(copy), 0};
    }
  }
  // Two names that differ only in their last byte of text, and one past a field's end.
  const std::size_t a = 2 * names.size(), b = a + 1;
  std::fill(texts[a].Name.begin(), texts[a].Name.end(), 'm');
  std::fill(texts[b].Name.begin(), texts[b].Name.end(), 'm');
  texts[b].Name[30] = 'q';
  texts[b].Name[31] = 'z';  // never text
  coords[a] = {-1, 0};
  coords[b] = {-2, 0};
  const Map_Shared_Marks shared = Map_Find_Shared_Marks(marks);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> want;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    want.emplace_back(i, static_cast<std::uint32_t>(names.size() + i));
  }
  EXPECT_EQ(shared.names, want);
  EXPECT_TRUE(shared.places.empty());
}
