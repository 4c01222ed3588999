// qrlfs-import end to end: a table of CSV files with the description or the
// messages each must give, and the round trip back through qrlfs and
// qrlfs-dump on random rows.
#include "import/csv_import.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "export/csv.h"
#include "import/csv_rows.h"
#include "ini/generate.h"
#include "io/utf8.h"
#include "markfile/qrlfs_file.h"
#include "support.h"

namespace {

// The texts are what the description must hold, not what the CSV held: a cell +2147483647 is
// expected as 2147483647, and an empty name as a single blank.
struct Row {
  std::string x, y, name, tel, info;
};

// The description qrlfs-import writes for these rows.
std::string description(const std::vector<Row>& rows, const std::string& map_name = "") {
  // Sections count from 0 and every line ends in CR LF. Info comes before Tel in a section, though
  // Row and kHeader have them the other way round.
  std::string out = "[MapInfo]\r\nMAP_NAME=" + map_name + "\r\nB=1\r\nGeoMark=1\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "\r\n[GeoMark" + std::to_string(i) + "]\r\nX=" + rows[i].x + "\r\nY=" + rows[i].y +
           "\r\nName=" + rows[i].name + "\r\nInfo=" + rows[i].info + "\r\nTel=" + rows[i].tel +
           "\r\n";
  }
  return out;
}

// err leaves out the closing summary line, which with_summary derives from it. A case with status
// 0 and an empty out has its output left uncompared, as the 8160 rows do.
struct Csv_Case {
  const char* what;
  std::string csv;
  std::string out;  // the description on standard output
  std::string err;  // a regular expression, matched whole
  int status;
};

// Google Test calls this to print a failing parameter; without it the struct would come out as raw
// bytes.
void PrintTo(const Csv_Case& c, std::ostream* os) {
  *os << c.what;
}

// kCases and many_rows read this while the globals are being initialised, which goes from top to
// bottom within a file, so it has to stand above the table.
const std::string kHeader = "X,Y,Name,Tel,Info\r\n";
const std::string kLong(40, 'n');

std::string many_rows(std::size_t n) {
  std::string csv = kHeader;
  for (std::size_t i = 0; i < n; ++i) csv += std::to_string(i) + ",1,n,t,i\n";
  return csv;
}

const Csv_Case kCases[] = {
    {"plain", kHeader + "1,2,Pier,111,Old pier\r\n-3,4,Inn,222,Rooms\r\n",
     description({{"1", "2", "Pier", "111", "Old pier"}, {"-3", "4", "Inn", "222", "Rooms"}}), "",
     0},
    {"header in another case, order and padding; a stray column",
     "\xEF\xBB\xBF INFO ;Notes; name ;y;TEL;x\nRooms;ignored;Inn;4;222;-3\n",
     description({{"-3", "4", "Inn", "222", "Rooms"}}),
     "m\\.csv:1: warning: ignoring the columns \"Notes\"\n", 0},
    {"tab-separated, LF, no last line end", "Name\tX\tY\tTel\tInfo\nPier\t1\t2\t111\tOld, pier",
     description({{"1", "2", "Pier", "111", "Old, pier"}}), "", 0},
    {"quoted cells with the delimiter and doubled quotes",
     kHeader + "\" 7\",8,\"Pier, \"\"north\"\"\",\"1,2\",\" spaced \"\r\n",
     description({{"7", "8", "Pier, \"north\"", "1,2", " spaced "}}), "", 0},
    {"extreme integers", kHeader + "-2147483648,+2147483647,a,b,c\n",
     description({{"-2147483648", "2147483647", "a", "b", "c"}}), "", 0},
    {"texts cut at a character",
     kHeader + "1,2," + kLong + ",t,\xC3\xA9" + std::string(190, 'i') + "\n",
     description({{"1", "2", std::string(31, 'n'), "t", "\xC3\xA9" + std::string(189, 'i')}}),
     "m\\.csv:2: warning: Name is 40 bytes, cut to the 31 that fit its field\n"
     "m\\.csv:2: warning: Info is 192 bytes, cut to the 191 that fit its field\n",
     0},
    {"a trailing delimiter is no cell", kHeader + "1,2,a,b,c,\n3,4,d,e,f,\n",
     description({{"1", "2", "a", "b", "c"}, {"3", "4", "d", "e", "f"}}), "", 0},
    {"cells beyond the header", kHeader + "1,2,a,b,c,x\n3,4,d,e,f,y\n",
     description({{"1", "2", "a", "b", "c"}, {"3", "4", "d", "e", "f"}}),
     "m\\.csv:2: warning: 2 rows have more cells than the header: the extra cells are ignored\n",
     0},
    {"decimal comma", "X;Y;Name;Tel;Info\n12,5;3;a;b;c\n", "",
     "m\\.csv:2: error: X is \"12,5\", not an integer: a decimal comma\\? The mark file holds "
     "whole "
     "numbers only: round it, or scale all values\n",
     1},
    {"decimal point", kHeader + "1,-0.25,a,b,c\n", "",
     "m\\.csv:2: error: Y is \"-0\\.25\", not an integer: a decimal point\\?.*\n", 1},
    {"not a number", kHeader + "north,1,a,b,c\n", "",
     "m\\.csv:2: error: X is \"north\", not an integer\n", 1},
    {"outside 32 bits", kHeader + "1,1,a,b,c\n2147483648,1,a,b,c\n1,-99999999999999999999,a,b,c\n",
     "",
     "m\\.csv:3: error: X is \"2147483648\", outside the 32-bit range -2147483648 to 2147483647\n"
     "m\\.csv:4: error: Y is \"-99999999999999999999\", outside the 32-bit range.*\n",
     1},
    {"the number that means no value", kHeader + "850206,1,a,b,c\n", "",
     "m\\.csv:2: error: X is \"850206\", which a description cannot hold.*\n", 1},
    {"a header below the sheet's title rows, which hold no delimiter",
     "Museen der Stadt\n\nStand: 2026\nX;Y;Name;Tel;Info\n1;2;n;t;i\n",
     description({{"1", "2", "n", "t", "i"}}),
     "m\\.csv:4: note: the header stands here, at line 4: the rows above it are taken as the "
     "sheet's titles\n",
     0},
    {"a header below a title row padded with delimiters",
     "Museen;;;;\nX;Y;Name;Tel;Info\n1;2;n;t;i\n", description({{"1", "2", "n", "t", "i"}}),
     "m\\.csv:2: note: the header stands here, at line 2: the rows above it are taken as the "
     "sheet's titles\n",
     0},
    {"no header among the first ten rows",
     [] {
       std::string titles;
       for (int i = 0; i < 10; ++i) titles += "a title\n";
       return titles;
     }() +
         "X,Y,Name,Tel,Info\n1,2,n,t,i\n",
     "",
     "m\\.csv:1: error: missing the columns X, Y, Name, Tel, Info: the header must name X and Y "
     "\\(or Lat and Lon\\), Name, Tel and Info \\(in any order, any case\\)\n",
     1},
    {"empty texts are written as one blank", kHeader + "1,2,,t,i\n1,2,n,t,\n",
     description({{"1", "2", " ", "t", "i"}, {"1", "2", "n", "t", " "}}),
     "m\\.csv: note: 1 row has no name \\(Name\\): written as one blank, as the device needs a "
     "text there\n"
     "m\\.csv: note: 1 row has no information text \\(Info\\): written as one blank, as the "
     "device needs a text there\n",
     0},
    {"a line break in a cell becomes a blank",
     kHeader + "1,2,n,t,i\n3,4,\"two\nlines\",t,i\n5,6,n,t,i\n",
     description(
         {{"1", "2", "n", "t", "i"}, {"3", "4", "two lines", "t", "i"}, {"5", "6", "n", "t", "i"}}),
     "m\\.csv:3: warning: Name holds a line break, which a description cannot hold: written as a "
     "blank\n",
     0},
    {"a CR LF in a cell is one blank, as an LF or a CR alone is",
     "X,Y,Name,Tel,Info\r\n0,0,\"a\r\nb\",\"c\rd\",\"e\n\r\nf\"\r\n",
     description({{"0", "0", "a b", "c d", "e  f"}}),
     "m\\.csv:2: warning: Name holds a line break, which a description cannot hold: written as a "
     "blank\n"
     "m\\.csv:3: warning: Tel holds a line break, which a description cannot hold: written as a "
     "blank\n"
     "m\\.csv:3: warning: Info holds a line break, which a description cannot hold: written as a "
     "blank\n",
     0},
    {"a short row reads its missing cells as empty", kHeader + "1,2,n,t,i\n3,4,n\n",
     description({{"1", "2", "n", "t", "i"}, {"3", "4", "n", " ", " "}}),
     "m\\.csv: note: 1 row has no telephone \\(Tel\\): written as one blank, as the device needs "
     "a text there\n"
     "m\\.csv: note: 1 row has no information text \\(Info\\): written as one blank, as the "
     "device needs a text there\n",
     0},
    {"a row that lacks only an ignored trailing column", "X,Y,Name,Tel,Info,Note\n1,2,n,t,i\n",
     description({{"1", "2", "n", "t", "i"}}),
     "m\\.csv:1: warning: ignoring the columns \"Note\"\n", 0},
    {"rows of only delimiters and blanks, empty header cells",
     "X;Y;Name;Tel;Info;;\n1;2;n;t;i;;\n;;;;;;\n ; ;;;;;\n",
     description({{"1", "2", "n", "t", "i"}}), "", 0},
    {"an unclosed quote is named where it opens",
     kHeader + "1,2,n,t,i\n3,4,\"Pier,t,i\n5,6,n,t,i\n", "",
     "m\\.csv:3: error: a quote opens a cell here and is never closed.*\n", 1},
    {"a whole number written with a point", kHeader + "12.0,-3.00,n,t,i\n",
     description({{"12", "-3", "n", "t", "i"}}),
     "m\\.csv:2: note: X is \"12\\.0\": taken as the whole number 12\n"
     "m\\.csv:2: note: Y is \"-3\\.00\": taken as the whole number -3\n",
     0},
    {"thousands separators",
     "X;Y;Name;Tel;Info\n1\xC2\xA0"
     "234;1.234;n;t;i\n",
     "",
     "m\\.csv:2: error: X is \"1\\\\u00a0234\", not an integer: digits grouped with a no-break "
     "space as a thousands separator\\? Write 1234\n"
     "m\\.csv:2: error: Y is \"1\\.234\", not an integer: digits grouped with a point as a "
     "thousands separator\\? Write 1234 \\(or, for a decimal fraction, round it\\)\n",
     1},
    {"text in no character set found", kHeader + "1,2,\x81\x8D\x8F\x90,t,i\n", "",
     "m\\.csv: error: the file is not UTF-8, and its character set was not recognised: save the "
     "CSV as \"CSV UTF-8\", or name its character set with --encoding \\(windows-1252 for most "
     "spreadsheets in western Europe\\)\n",
     1},
    {"missing columns", "X,Y,Name,Colour\n1,2,n,c\n", "",
     "m\\.csv:1: error: missing the columns Tel, Info: the header must name X and Y \\(or Lat and "
     "Lon\\), Name, Tel and Info \\(in any order, any case\\)\n",
     1},
    {"empty file", "", "", "m\\.csv:1: error: no header line: the file is empty\n", 1},
    // Workbooks and KMZ files are read (workbook_import_test.cpp); broken ones are errors.
    {"an Excel workbook without a sheet",
     zip_of({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}}), "",
     "m\\.csv: error: the workbook holds no sheet\n", 1},
    {"an OpenDocument spreadsheet without its content",
     zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}, false), "",
     "m\\.csv: error: the archive holds no \"content\\.xml\"\n", 1},
    {"a KMZ without a placemark", zip_of({{"doc.kml", "<kml/>"}}), "",
     "m\\.csv:1: error: no Placemark with a Point: there is nothing to import\n"
     "m\\.csv: note: reading \"doc\\.kml\", the map inside; lines are its lines\n",
     1},
    {"another ZIP archive", zip_of({{"marks.csv", kHeader}}), "",
     "m\\.csv: error: this is a ZIP archive, not a text: unpack it and import the file inside\n",
     1},
    {"an Excel 97-2003 workbook", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + kHeader, "",
     "m\\.csv: error: this is an Excel 97-2003 workbook \\(\\.xls\\) or another Office file.*\n",
     1},
    {"a quote at the first byte that never closes is that one slip",
     "\"X,Y,Name,Tel,Info\n1,2,n,t,i\n", "",
     "m\\.csv:1: error: a quote opens a cell here and is never closed.*\n", 1},
    {"header only", kHeader, "", "m\\.csv:1: error: no rows after the header.*\n", 1},
    {"8160 rows", many_rows(8160), "", "", 0},
    {"8161 rows", many_rows(8161), "",
     "m\\.csv:8162: error: more than 8160 rows: a map holds at most 8160 marks\n", 1},
};

// The messages (a regular expression) and the summary line that ends them.
std::string with_summary(const std::string& err) {
  std::string summary;
  // Counts the kinds in the expected expression, not in the real output, so each expected message
  // has to spell out its ": error: ", ": warning: " or ": note: " literally. Order and plural
  // follow the program's line: two notes give "m.csv: 2 notes", and one error with one note gives
  // "m.csv: 1 error, 1 note".
  for (const std::string word : {"error", "warning", "note"}) {
    std::size_t n = 0;
    for (std::size_t at = err.find(": " + word + ": "); at != std::string::npos;
         at = err.find(": " + word + ": ", at + 1)) {
      ++n;
    }
    if (n > 0)
      summary +=
          (summary.empty() ? "" : ", ") + std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  }
  return summary.empty() ? err : err + "m\\.csv: " + summary + "\n";
}

// Only TEST_P uses this class; its runs are reported as Table/Csv_Import, apart from the plain
// tests of the suite Csv_Import below.
class Csv_Import : public testing::TestWithParam<Csv_Case> {};

TEST_P(Csv_Import, WritesTheDescriptionOrSaysWhereItWentWrong) {
  const Csv_Case& c = GetParam();
  Temp_Dir dir;
  write_file(dir / "m.csv", c.csv);
  // A description already in place, to show further down that a failed import leaves it alone and
  // a good one replaces it.
  write_file(dir / "old.ini", "older description");
  const Run_Result r = run({QRLFS_IMPORT_BIN, "m.csv"}, {.cwd = dir.path()});
  // regex_match, unlike regex_search, has to cover the whole text, so one message too many fails
  // the case.
  EXPECT_TRUE(std::regex_match(r.err, std::regex(with_summary(c.err)))) << r.err;
  EXPECT_EQ(r.status, c.status);
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
  } else if (!c.out.empty()) {
    EXPECT_EQ(r.out, c.out);
  }
  // With -o the file is written only when there is no error.
  const Run_Result to_file = run({QRLFS_IMPORT_BIN, "-o", "old.ini", "m.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(to_file.status, c.status);
  EXPECT_EQ(read_file(dir / "old.ini"), c.status == 0 ? r.out : "older description");
  // Exactly these two names: no temporary or half-written file may stay behind, whether the import
  // succeeded or not.
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"m.csv", "old.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Csv_Import, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Csv_Case>& p) {
                           // Google Test accepts only letters, digits and underscores in the name
                           // of a parameter, and no name twice, so the description of a case goes
                           // through test_name.
                           return test_name(p.param.what);
                         });

TEST(Csv_Import, MapNameAndUnreadableInput) {
  Temp_Dir dir;
  write_file(dir / "m.csv", kHeader + "1,2,n,t,i\n");
  const Run_Result r =
      run({QRLFS_IMPORT_BIN, "--map-name", "Port Aldwick", "m.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(r.out, description({{"1", "2", "n", "t", "i"}}, "Port Aldwick"));
  const Run_Result missing = run({QRLFS_IMPORT_BIN, "absent.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(missing.err,
            "absent.csv: error: cannot read: No such file or directory\nabsent.csv: 1 error\n");
  EXPECT_EQ(missing.status, 1);
  // Status 2 is a usage error. The unreadable file above ended with 1, so 2 shows that the option
  // itself was refused.
  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "--map-name", "two\nlines", "m.csv"}).status, 2);
}

// A spreadsheet's plain CSV on Windows is Windows-1252; its "Unicode text" is UTF-16.
TEST(Csv_Import, OtherCharacterSets) {
  Temp_Dir dir;
  const Run_Options in_dir{.cwd = dir.path()};
  // Spreadsheets saved in the code page of their language, 60 rows each, read without a flag,
  // with a note naming the set found; a byte the named set lacks is an error at its line.
  const struct {
    const char* set;
    // name and info are bytes in the set named; utf8_name is what the name must become. A literal
    // is split where a letter such as e or d would be read as part of the hex escape before it.
    std::string name, info, utf8_name;
  } saved[] = {
      {"windows-1252", "M\xFChle am Bach",
       "\x80 5, Stra\xDF"
       "e",
       "M\xC3\xBChle am Bach"},
      {"windows-1250", "Muzeum \x8Cl\xB9skie",
       "\x8Fr\xF3"
       "d\xB3o, \x9Cwi\xB9tynia",
       "Muzeum \xC5\x9Al\xC4\x85skie"},
  };
  for (const auto& file : saved) {
    std::string csv = "X;Y;Name;Tel;Info\r\n";
    // Sixty rows give the guess some text to work on. The row number in the name tells the rows
    // apart: the note has to quote the first row, 0;2;, and the output is checked for the last,
    // 59.
    for (int i = 0; i < 60; ++i) {
      csv += std::to_string(i) + ";2;" + file.name + " " + std::to_string(i) + ";1;" + file.info +
             "\r\n";
    }
    write_file(dir / "w.csv", csv);
    const Run_Result plain = run({QRLFS_IMPORT_BIN, "w.csv"}, in_dir);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(plain.err.starts_with("w.csv: note: not UTF-8: read as " + std::string(file.set) +
                                      ", the character set its bytes suggest; a line reads \"0;2;" +
                                      file.utf8_name))
        << plain.err;
    EXPECT_NE(plain.out.find("Name=" + file.utf8_name + " 59\r\n"), std::string::npos);
    EXPECT_EQ(run({QRLFS_IMPORT_BIN, "--encoding", file.set, "w.csv"}, in_dir).out, plain.out);
  }
  write_file(dir / "w.csv", kHeader + "1,2,Caf\xE9 \x81,t,i\n");
  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "--encoding", "windows-1252", "w.csv"}, in_dir).err,
            "w.csv:2: error: the byte \"\\x81\" is no character of windows-1252\nw.csv: 1 error\n");

  // A byte-order mark says more than the set named.
  write_file(dir / "b.csv", "\xEF\xBB\xBF" + kHeader + "1,2,Caf\xC3\xA9,t,i\n");
  const Run_Result marked = run({QRLFS_IMPORT_BIN, "--encoding", "windows-1252", "b.csv"}, in_dir);
  EXPECT_EQ(marked.err,
            "b.csv: note: the file starts with the byte-order mark of UTF-8: read as that, not as "
            "windows-1252\nb.csv: 1 note\n");
  EXPECT_EQ(marked.out, description({{"1", "2", "Caf\xC3\xA9", "t", "i"}}));

  // UTF-16 little-endian with its byte-order mark, tab-separated.
  std::string utf16 = "\xFF\xFE";
  // The characters are all below 256, where the code point equals the Latin-1 byte, so a zero byte
  // after each makes a UTF-16 unit, low byte first: \xE9 becomes E9 00.
  for (const char c : std::string("X\tY\tName\tTel\tInfo\r\n1\t2\tCaf\xE9\tt\ti\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  write_file(dir / "u.csv", utf16);
  const Run_Result unicode = run({QRLFS_IMPORT_BIN, "u.csv"}, in_dir);
  EXPECT_EQ(unicode.status, 0) << unicode.err;
  // No note here: the mark settles the character set and no option contradicts it, unlike the run
  // with iso-8859-2 below.
  EXPECT_EQ(unicode.err, "");
  EXPECT_EQ(unicode.out, description({{"1", "2", "Caf\xC3\xA9", "t", "i"}}));
  const Run_Result overruled = run({QRLFS_IMPORT_BIN, "--encoding", "iso-8859-2", "u.csv"}, in_dir);
  EXPECT_EQ(overruled.out, unicode.out);
  EXPECT_NE(overruled.err.find("byte-order mark of UTF-16: read as that, not as iso-8859-2"),
            std::string::npos);

  // A lone surrogate is named as the UTF-16 unit it is; an odd last byte as what is left over.
  write_file(dir / "s.csv", utf16 + std::string("\x00\xD8\n\0", 4));
  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "s.csv"}, in_dir).err,
            "s.csv:3: error: the UTF-16 unit \"\\x00\\xd8\" is half of a surrogate pair without "
            "its other half\ns.csv: 1 error\n");
  write_file(dir / "o.csv", utf16 + "x");
  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "o.csv"}, in_dir).err,
            "o.csv:3: error: the file ends in half a UTF-16 character: the byte \"x\" is left "
            "over\no.csv: 1 error\n");

  EXPECT_EQ(run({QRLFS_IMPORT_BIN, "--encoding", "ebcdic", "w.csv"}, in_dir).status, 2);
}

// --columns names a sheet's own headers for the columns read, before the
// names files in the field use; what cannot be read is a usage error.
TEST(Csv_Import, ColumnsNamedByTheAuthor) {
  Temp_Dir dir;
  write_file(dir / "m.csv", "Rechts;Hoch;Name;Titel;Telefon;Info;X\n1;2;n;T;t;i;9\n");
  // Field names and headers match in any case, and a blank after a comma is allowed. Rechts takes
  // the place of the sheet's own X column, so the 9 there must not show up, and Telefon is still
  // found for Tel without being named.
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--columns", "x=Rechts, Y=hoch,Name=Titel", "m.csv"},
                           {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, description({{"1", "2", "T", "t", "i"}}));
  EXPECT_EQ(r.err, "m.csv:1: warning: ignoring the columns \"Name\", \"X\"\nm.csv: 1 warning\n");
  for (const char* wrong : {"X", "Z=Rechts", "X="}) {
    const Run_Result refused =
        run({QRLFS_IMPORT_BIN, "--columns", wrong, "m.csv"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 2) << wrong;
    EXPECT_NE(refused.err.find("--columns takes FIELD=NAME pairs"), std::string::npos)
        << refused.err;
  }
}

// As qrlfs does: 20 messages of a kind, how many more there were, and a
// summary; and the marks without a text summed up in one note, their lines
// listed with --verbose. The warnings, which need the author's eyes, come
// before the notes.
TEST(Csv_Import, MessagesAreCappedAndSummedUp) {
  Temp_Dir dir;
  std::string csv = kHeader;
  for (int i = 0; i < 5000; ++i) csv += "1,2,\"a\nb\",t,\n";
  csv += "1,2," + kLong + ",t,i\n";
  write_file(dir / "m.csv", csv);
  const Run_Result r = run({QRLFS_IMPORT_BIN, "m.csv"}, {.cwd = dir.path()});
  std::string expected;
  // Twenty lines, 2 to 40, are shown; 5000 - 20 = 4980 are left for the message about the rest.
  // The cap is per kind, so the cut name is still shown, and it brings the total to 5001 warnings.
  for (int line = 2; line < 42; line += 2) {
    expected += "m.csv:" + std::to_string(line) +
                ": warning: Name holds a line break, which a description cannot hold: written as "
                "a blank\n";
  }
  expected +=
      "m.csv:10002: warning: Name is 40 bytes, cut to the 31 that fit its field\n"
      "m.csv: warning: and 4980 more line breaks not shown\n"
      "m.csv: note: 5000 rows have no information text (Info): written as one blank, as the "
      "device needs a text there\n"
      "m.csv: 5001 warnings, 1 note\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(r.status, 0);
  const Run_Result listed = run({QRLFS_IMPORT_BIN, "--verbose", "m.csv"}, {.cwd = dir.path()});
  std::string lines;
  for (int line = 2; line < 10002; line += 2)
    lines += (line == 2 ? "" : ", ") + std::to_string(line);
  EXPECT_NE(listed.err.find("there; lines " + lines + "\n"), std::string::npos) << listed.err;
}

// A cell as a spreadsheet might write it: quoted when it must be, now and then when it need not.
std::string cell(std::mt19937& rng, const std::string& text, char delimiter) {
  // Text holding a quote, a line end or the delimiter can only be read back quoted. pick is
  // reached only for other text, and quotes some of that as well, which must make no difference to
  // the value.
  if (text.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos ||
      pick(rng, 4) == 0) {
    return "\"" + std::regex_replace(text, std::regex("\""), "\"\"") + "\"";
  }
  return text;
}

// For every CSV that imports without error, qrlfs-import, qrlfs and
// qrlfs-dump --format csv give back its five columns, texts cut where a
// warning said so.
TEST(Csv_Import, RoundTripGivesBackTheColumns) {
  std::mt19937 rng(4180);
  Temp_Dir dir;
  const Run_Options in_dir{.cwd = dir.path()};
  for (int file = 0; file < 12; ++file) {
    // The first file fills the map to its limit; the others have at least one row, since a file
    // with only a header is an error.
    const std::size_t rows = file == 0 ? MAX_GEOMARK : 1 + pick(rng, 40);
    const char delimiter = ",;\t"[pick(rng, 3)];
    // The five columns in a random order, with an extra one among them.
    std::vector<std::string> columns{"X", "Y", "Name", "Tel", "Info", "Colour"};
    std::shuffle(columns.begin(), columns.end(), rng);
    std::string csv;
    for (std::size_t c = 0; c < columns.size(); ++c)
      csv += (c ? std::string(1, delimiter) : "") + columns[c];
    csv += pick(rng, 2) ? "\r\n" : "\n";
    std::vector<Test_Mark> expected(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      Test_Mark& m = expected[r];
      m = {};
      m.X = static_cast<std::int32_t>(rng());
      // Pure chance would hardly ever hit the ends of the 32-bit range, so some rows are given
      // them on purpose.
      m.Y =
          pick(rng, 4) ? static_cast<std::int32_t>(rng()) : (pick(rng, 2) ? INT32_MIN : INT32_MAX);
      // The importer refuses 850206 as a coordinate, and one such number would fail the whole file
      // at the assertion below.
      if (m.X == 850206) m.X = 1;
      if (m.Y == 850206) m.Y = 1;
      std::string line;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string text;
        if (columns[c] == "X" || columns[c] == "Y") {
          text = std::to_string(columns[c] == "X" ? m.X : m.Y);
        } else {
          // Bytes that are not UTF-8 would have the file taken for another character set or
          // refused, and a line break comes back as a blank, so neither could return unchanged;
          // such texts are drawn again.
          do text = random_text(rng);
          while (!Utf8_Valid(text) || text.find_first_of("\r\n") != std::string::npos);
          // For Colour the span is empty: the text still goes into the CSV, as the extra column to
          // be ignored, but not into the expected mark.
          auto field = columns[c] == "Name"   ? std::span<char>(m.Name)
                       : columns[c] == "Tel"  ? std::span<char>(m.Tel)
                       : columns[c] == "Info" ? std::span<char>(m.Info)
                                              : std::span<char>();
          // At most size - 1 bytes are copied, cut between characters as the importer does, and
          // the zeroed mark keeps the NUL that ends the text.
          if (!field.empty())
            std::copy_n(text.begin(), Utf8_Fit(text, field.size() - 1), field.begin());
        }
        line += (c ? std::string(1, delimiter) : "") + cell(rng, text, delimiter);
      }
      csv += line + (r + 1 < rows || pick(rng, 2) ? "\n" : "");
    }
    write_file(dir / "in.csv", csv);
    const Run_Result imported = run({QRLFS_IMPORT_BIN, "in.csv", "-o", "m.ini"}, in_dir);
    ASSERT_EQ(imported.status, 0) << imported.err << "\n" << csv;
    ASSERT_EQ(run({QRLFS_BIN, "-q", "m.ini"}, in_dir).status, 0);
    const Run_Result back = run({QRLFS_DUMP_BIN, "--format", "csv", "m.ini.qrl"}, in_dir);
    ASSERT_EQ(back.status, 0) << back.err;
    Diagnostics messages;
    Export_Warnings none{messages, "m.ini.qrl"};
    // The expected side never left memory: the same marks go straight to Export_Csv here, while
    // back.out has been through all three programs. The columns come out in the exporter's own
    // order, whatever the shuffled one was.
    EXPECT_EQ(back.out, (exported(Export_Csv, marks_of(expected), {}, none)))
        << "file " << file << "\n"
        << csv;
  }
}

// The quick way for plain lines against the CSV parser alone, on generated
// files of every kind of line: quoted and bare cells, empty ones, stray and
// doubled quotes, line breaks in quotes, stray CRs, trailing delimiters,
// blank lines and a last line without its end.
}  // namespace

namespace {

// A spreadsheet in a semicolon language opens the export as it is, and its
// file comes back to the same mark file; so do a tab and the default comma.
TEST(Csv_Import, ExportForAnyDelimiterImportsBackToTheSameMarkFile) {
  Temp_Dir dir;
  // The added mark holds a semicolon, a comma, a tab and quotes, so with each of the three
  // delimiters some cell has to be quoted to survive.
  write_file(dir / "m.ini",
             read_file(std::string(EXAMPLES_DIR) + "/harbour.ini") +
                 "[GeoMark12]\r\nX=1\r\nY=2\r\nName=a;b,c\r\nInfo=\"q\"\tt\r\nTel=1\r\n");
  ASSERT_EQ(run({QRLFS_BIN, "-q", (dir / "m.ini").string()}).status, 0);
  const std::string qrl = (dir / "m.ini.qrl").string();
  // The byte-order mark is asked for only with the semicolon, and the header expected there starts
  // with its three bytes.
  for (const auto& [delimiter, bom, header] :
       {std::tuple(";", true, "\xEF\xBB\xBFX;Y;Name;Tel;Info\r\n"),
        std::tuple("tab", false, "X\tY\tName\tTel\tInfo\r\n"),
        std::tuple(",", false, "X,Y,Name,Tel,Info\r\n")}) {
    const std::string csv = (dir / "m.csv").string(), back = (dir / "back.ini").string();
    std::vector<std::string> argv{QRLFS_DUMP_BIN, "--format", "csv", "--delimiter",
                                  delimiter,      "-o",       csv,   qrl};
    if (bom) argv.insert(argv.begin() + 1, "--bom");
    ASSERT_EQ(run(argv).status, 0) << delimiter;
    EXPECT_TRUE(read_file(csv).starts_with(header)) << delimiter;
    const Run_Result imported = run({QRLFS_IMPORT_BIN, "-o", back, csv});
    ASSERT_EQ(imported.status, 0) << delimiter << "\n" << imported.err;
    ASSERT_EQ(run({QRLFS_BIN, "-q", back}).status, 0);
    // The mark files are compared, not the descriptions, as back.ini need not look like the
    // original m.ini to hold the same marks.
    EXPECT_EQ(read_file(back + ".qrl"), read_file(qrl)) << delimiter;
  }
}

}  // namespace

namespace {}  // namespace
