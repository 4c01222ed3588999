/*
 * Pins down the rules of INI lookup by section and key, first through whole files and then through
 * the helpers that parse numbers, compare names and cut text. The lookup tests write a small file
 * into a temporary directory, call the number or text reader on it and compare the destination
 * byte by byte, filler included. The rules build on each other: the prefix comparison decides
 * which entry answers, the strict number parser turns its value into a result, and the UTF-8 cut
 * decides how much text a small destination keeps.
 */
#include "ini/io_ini.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <tuple>

#include "reference/front.h"
#include "io/utf8.h"
#include "support.h"

namespace {

// One file text, one question and its answer; INI_NO_VALUE as the answer means that no entry
// matched or that the matching value is not a number.
struct Lookup_Case {
  const char* what;
  std::string text;  // written with LF; each case also runs with CRLF
  const char* section;
  const char* key;
  std::int32_t expected;
};

// Longer than the 299 bytes that a line keeps, so a line built with it has a tail that must be
// dropped rather than read as a line of its own.
std::string overlong(char fill) {
  return std::string(400, fill);
}

// Texts holding a NUL are built with an explicit length, since a plain literal would end at the
// NUL. In the blanks case the key "B " still matches B as a prefix, but the value " 1" fails the
// strict parser. In the last case, 65530 line ends and the 4 bytes of the header put K at offset
// 65534, so a read boundary at 65536 falls between "K=" and "12345".
const Lookup_Case kIntCases[] = {
    {"plain", "[MapInfo]\nB=1\n", "MapInfo", "B", 1},
    {"blanks around = make key and value differ", "[MapInfo]\nB = 1\n", "MapInfo", "B",
     INI_NO_VALUE},
    {"names are case-sensitive", "[MapInfo]\nb=1\n", "MapInfo", "B", INI_NO_VALUE},
    {"first prefix match in file order wins", "[MapInfo]\nBx=7\nB=1\n", "MapInfo", "B", 7},
    {"section is a prefix match", "[GeoMark10]\nX=5\n", "GeoMark1", "X", 5},
    {"search goes on through each matching section", "[GeoMark1x]\nY=1\n[GeoMark1]\nX=2\n",
     "GeoMark1", "X", 2},
    {"a longer wanted name does not match", "[GeoMark1]\nX=2\n", "GeoMark12", "X", INI_NO_VALUE},
    {"other sections do not answer", "[A]\nK=1\n[B]\nJ=2\n", "B", "K", INI_NO_VALUE},
    {"entry before the first header", "B=1\n[MapInfo]\n", "MapInfo", "B", INI_NO_VALUE},
    {"semicolon is no comment", "[S]\n;K=5\n", "S", ";K", 5},
    {"# comment in first column", "[S]\n#K=5\n", "S", "#K", INI_NO_VALUE},
    {"# not in first column is text", "[S]\n #K=5\n", "S", " #K", 5},
    {"[ not in first column is text", "[S]\n x[T]=5\nK=6\n", "S", "K", 6},
    {"header text after ] is ignored", "[MapInfo] junk\nB=3\n", "MapInfo", "B", 3},
    {"header without ] runs to the line end", "[GeoMark2\nX=9\n", "GeoMark2", "X", 9},
    {"line without = is no entry", "[S]\nK\n   \nK=3\n", "S", "K", 3},
    {"last line without line end", "[S]\nK=42", "S", "K", 42},
    {"byte-order mark at the start is skipped", "\xEF\xBB\xBF[MapInfo]\nB=1\n", "MapInfo", "B", 1},
    {"byte-order mark elsewhere is text", "[S]\n\xEF\xBB\xBFK=1\n", "S", "K", INI_NO_VALUE},
    {"NUL ends a line's content", std::string("[S]\nK=1\0junk\n", 13), "S", "K", 1},
    {"NUL before = leaves no entry", std::string("[S]\nK\0=1\nK=2\n", 13), "S", "K", 2},
    {"tail of an overlong line is no header", "[S]\nA=" + overlong('x') + "[T]\nK=1\n", "S", "K",
     1},
    {"tail of an overlong line is no entry", "[S]\nA=" + overlong('x') + "K=5\nK=1\n", "S", "K", 1},
    {"overlong comment skipped across reads", "#" + std::string(70000, 'c') + "\n[S]\nK=7\n", "S",
     "K", 7},
    {"line split across reads", std::string(65530, '\n') + "[S]\nK=12345\n", "S", "K", 12345},
};

// GoogleTest finds this overload through the type's namespace and then shows a failing case by its
// description instead of dumping the struct.
void PrintTo(const Lookup_Case& c, std::ostream* os) {
  *os << c.what;
}

class Int_Lookup : public testing::TestWithParam<Lookup_Case> {};

// Both line-end styles must give the same number, so the CR of a CRLF line must not reach the
// parser, which accepts digits only after an optional minus.
TEST_P(Int_Lookup, AnswersLikeTheRulesSay) {
  const Lookup_Case& c = GetParam();
  Temp_Dir dir;
  for (const std::string& text : {c.text, crlf(c.text)}) {
    write_file(dir / "d.ini", text);
    // Starts at a value that no entry in the table holds, so a lookup that leaves it unwritten
    // shows up.
    std::int32_t out = -1;
    FAT_Read_Ini_File_Int(dir / "d.ini", c.section, c.key, out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Int_Lookup, testing::ValuesIn(kIntCases));

// A found entry first clears the 16-byte head of the destination, then writes the value and one
// CR: 7 letters, the CR and 8 zeros fill the head, and the other 24 bytes keep their filler.
TEST(Text_Lookup, ValueWithCrAndClearedHeadKeepsTheRest) {
  Temp_Dir dir;
  write_file(dir / "d.ini", crlf("[GeoMark0]\nName=Harbour\n"));
  std::array<char, 40> dst;
  dst.fill('o');
  FAT_Read_Ini_File_Char(dir / "d.ini", "GeoMark0", "Name", dst);
  EXPECT_EQ(std::string(dst.data(), 40),
            std::string("Harbour\r") + std::string(8, '\0') + std::string(24, 'o'));
}

// The clearing tells an empty value from a missing one: both leave a CR at byte 0, but only the
// found entry has 15 zeros after it. A missing file behaves like a missing entry.
TEST(Text_Lookup, MissingFileOrEntryOrEmptyValueLeavesLoneCr) {
  Temp_Dir dir;
  write_file(dir / "d.ini", "[S]\r\nEmpty=\r\n");
  const std::string untouched = "\r" + std::string(19, 'o');
  const std::string empty_found = "\r" + std::string(15, '\0') + "oooo";
  for (const auto& [file, key, expected] :
       {std::tuple{"d.ini", "Empty", empty_found}, std::tuple{"d.ini", "Missing", untouched},
        std::tuple{"none.ini", "Empty", untouched}}) {
    std::array<char, 20> dst;
    dst.fill('o');
    FAT_Read_Ini_File_Char(dir / file, "S", key, dst);
    EXPECT_EQ(std::string(dst.data(), 20), expected) << file << " " << key;
  }
  std::int32_t out = 0;
  FAT_Read_Ini_File_Int(dir / "none.ini", "S", "Empty", out);
  EXPECT_EQ(out, INI_NO_VALUE);
}

// The first equals sign splits the line. The long line is cut to 299 bytes, of which "Long=" takes
// 5, leaving 294 for the value; the destination of 300 has room for more, so the cut comes from
// the line limit.
TEST(Text_Lookup, KeepsLaterEqualsSignsAndCutsOverlongLines) {
  Temp_Dir dir;
  write_file(dir / "d.ini", "[S]\nK=a=b\nLong=" + std::string(400, 'y') + "\n");
  std::array<char, 300> dst{};
  FAT_Read_Ini_File_Char(dir / "d.ini", "S", "K", dst);
  EXPECT_EQ(std::string(dst.data(), 4), "a=b\r");
  FAT_Read_Ini_File_Char(dir / "d.ini", "S", "Long", dst);
  EXPECT_EQ(std::string(dst.data(), 295), std::string(294, 'y') + "\r");
}

// A destination of 10 leaves 9 bytes for the value and one for the CR. In the second text the
// ninth byte would split the two-byte character, so 8 letters stay, the CR moves forward and the
// last byte is zero from the clearing.
TEST(Text_Lookup, ValueTooLongForDestinationIsCutBeforeItsCr) {
  Temp_Dir dir;
  write_file(dir / "d.ini", "[S]\nK=0123456789abc\nU=abcdefgh\xC3\xA9\n");
  std::array<char, 12> big{};
  std::span<char> dst(big.data(), 10);
  // Guard bytes just past the span; they must survive both calls.
  big[10] = big[11] = '#';
  FAT_Read_Ini_File_Char(dir / "d.ini", "S", "K", dst);
  EXPECT_EQ(std::string(big.data(), 12), "012345678\r##");
  FAT_Read_Ini_File_Char(dir / "d.ini", "S", "U", dst);
  EXPECT_EQ(std::string(big.data(), 12), std::string("abcdefgh\r\0##", 12));
}

// Overflow wraps modulo 2^32: 4294967297 is 2^32 + 1 and gives 1. A lone minus counts as 0, and
// the text 850206 gives the same result as text that is no number, so callers cannot tell the two
// apart.
TEST(My_Atoi, ParsesStrictDecimalAndWraps) {
  const std::pair<std::string, std::int32_t> cases[] = {
      {"1", 1},
      {"-12", -12},
      {"-", 0},
      {"007", 7},
      {"12a", INI_NO_VALUE},
      {"", INI_NO_VALUE},
      {"\r", INI_NO_VALUE},
      {"850206", INI_NO_VALUE},
      {"+5", INI_NO_VALUE},
      {" 5", INI_NO_VALUE},
      {"5 ", INI_NO_VALUE},
      {"--5", INI_NO_VALUE},
      {"\x80", INI_NO_VALUE},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967297", 1},
      {"99999999999999999999", static_cast<std::int32_t>(1661992959)},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(my_atoi(text), expected) << text;
}

// The name from the file comes first and the wanted name second; swapping them would turn the
// prefix rule round. An empty wanted name matches anything.
TEST(Comp_Str, IsACaseSensitivePrefixTest) {
  EXPECT_TRUE(comp_str("GeoMark10", "GeoMark1"));
  EXPECT_TRUE(comp_str("GeoMark1", "GeoMark1"));
  EXPECT_TRUE(comp_str("X ", "X"));
  EXPECT_TRUE(comp_str("anything", ""));
  EXPECT_FALSE(comp_str("GeoMark1", "GeoMark10"));
  EXPECT_FALSE(comp_str("x", "X"));
  EXPECT_FALSE(comp_str("", "X"));
}

TEST(Utf8_Fit, CutsBeforeACharacterThatDoesNotFitWhole) {
  // The expected value is the number of leading bytes to keep. Literals are split before "b"
  // because a hex escape would otherwise take the letter in as another digit.
  const struct {
    std::string text;
    std::size_t limit;
    std::size_t expected;
  } cases[] = {
      {"abc", 5, 3},
      {"abcdef", 3, 3},
      {"a\xC3\xA9", 2, 1},  // é would be split
      {"a\xE2\x82\xAC"
       "b",
       3, 1},                       // € would be split
      {"a\xF0\x9F\x90\x9F", 4, 1},  // a four-byte character
      {"a\xE2\x82\xAC"
       "b",
       4, 4},                       // € fits whole
      {"\xC3\xA9\xE2\x82", 3, 2},   // an incomplete last character still counts as UTF-8
      {"ab\xFF\xC3\xA9", 4, 4},     // not UTF-8: cut at the byte limit
      {"a\xC0\x80\xC0\x80", 2, 2},  // overlong form: not UTF-8
      {"a\xED\xA0\x80\xED", 2, 2},  // surrogate: not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8_Fit(c.text, c.limit), c.expected) << c.text;
}

// The terminating NUL takes one of the 8 bytes, so at most 7 bytes of text fit. The text "abcdef"
// plus a two-byte character needs 8, so the whole character goes, and the byte after the NUL keeps
// its filler.
TEST(Ini_FixName, CopiesUpToCrOrNulAndStaysInsideTheField) {
  const struct {
    std::string src;
    std::string field;  // the 8-byte field after the copy
  } cases[] = {
      {"Harbour\r junk", std::string("Harbour\0", 8)},
      {std::string("ab\0cd\r", 6), std::string("ab\0#####", 8)},
      {"0123456789\r", std::string("0123456\0", 8)},
      {"abcdef\xC3\xA9\r", std::string("abcdef\0#", 8)},
      {"\r", std::string("\0#######", 8)},
  };
  for (const auto& c : cases) {
    // Two bytes larger than the field handed over, so that a write past its end is seen.
    std::array<char, 10> buf;
    buf.fill('#');
    INI_FixName(c.src, std::span<char>(buf.data(), 8));
    EXPECT_EQ(std::string(buf.data(), 8), c.field) << c.src;
    EXPECT_EQ(std::string(buf.data() + 8, 2), "##") << "spilled past the field";
  }
}

TEST(Delete_File, RemovesAnExistingFileOnly) {
  Temp_Dir dir;
  write_file(dir / "old.qrl", "x");
  EXPECT_TRUE(FAT_Delete_Ini_File(dir / "old.qrl"));
  EXPECT_FALSE(std::filesystem::exists(dir / "old.qrl"));
  // The second call finds nothing to remove, so the result reports an actual removal, not just the
  // file's absence.
  EXPECT_FALSE(FAT_Delete_Ini_File(dir / "old.qrl"));
}

}  // namespace
