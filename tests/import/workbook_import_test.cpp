// Workbooks (.xlsx, .ods) and KMZ files read as they are: files a
// spreadsheet program saved, each kind of cell, and hostile archives.
//
// The workbooks in examples/sheets were saved by a spreadsheet program
// (soffice --headless --convert-to xlsx, ods and fods) from one document;
// the KMZ in examples/geo was packed by zip(1) with its pictures first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

// Expected output for all three formats, compared whole, so line ends and the blank line before
// each section count too. The third mark has no date, and its Info is just "Brunnen von 1884": the
// template's " \xC2\xB7 seit " goes with the missing field. Its Tel is a single blank where the
// sheet had no telephone.
const std::string kAltstadt =
    "[MapInfo]\r\nMAP_NAME=\r\nB=1\r\nGeoMark=1\r\n"
    "\r\n[GeoMark0]\r\nX=120\r\nY=340\r\nName=Rathaus\r\n"
    "Info=Marienplatz  8 \xC2\xB7 seit 1874-01-01\r\nTel=4989123456\r\n"
    "\r\n[GeoMark1]\r\nX=100000\r\nY=512\r\nName=Dom Zu Unserer Lieben Frau\r\n"
    "Info=Frauenplatz 12 \xC2\xB7 seit 2024-05-01 10:30\r\nTel=+49 89 2900820\r\n"
    "\r\n[GeoMark2]\r\nX=7\r\nY=8\r\nName=Fischbrunnen\r\nInfo=Brunnen von 1884\r\nTel= \r\n";

// A title merged over the columns, a date above the header, a blank row;
// numbers formatted as 7,00 and 5,12E+02, a telephone stored as a number,
// dates with and without a time, a comment on a cell, a span of styled
// text, two blanks kept, a merged cell: the same marks from each format.
TEST(Workbook_Import, ReadsWhatASpreadsheetProgramSaved) {
  // The three files hold one document, so a difference between formats shows as a failure naming
  // the file. The program runs in a fresh directory, which is why the input is given by its full
  // path under EXAMPLES_DIR.
  for (const std::string file : {"altstadt.xlsx", "altstadt.ods", "altstadt.fods"}) {
    Temp_Dir dir;
    // The names in braces are the sheet's own column headings, neither of which is the output's
    // "Info". The middle dot typed here is the same two bytes that kAltstadt spells as \xC2\xB7,
    // so this source must stay UTF-8.
    const Run_Result r = run({QRLFS_IMPORT_BIN, "--info", "{Beschreibung} · seit {Seit}",
                              EXAMPLES_DIR "/sheets/" + file},
                             {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << file << r.err;
    EXPECT_EQ(r.out, kAltstadt) << file;
    const std::string where = EXAMPLES_DIR "/sheets/" + file;
    // Compared whole: the note on the file stands before the one with a row number, and the count
    // comes last. A new or reworded note must be carried over here.
    EXPECT_EQ(r.err, where +
                         ": note: 1 row has no telephone (Tel): written as one blank, as the "
                         "device needs a text there\n" +
                         where +
                         ":4: note: the header stands here, at row 4: the rows above it are "
                         "taken as the sheet's titles\n" +
                         where + ": 2 notes\n")
        << file;
    // --sheet names another sheet, or one the workbook lacks.
    const Run_Result other =
        run({QRLFS_IMPORT_BIN, "--sheet", "Notizen", where}, {.cwd = dir.path()});
    // The sheet "Notizen" is found but has no header of marks, so the failure is about columns and
    // points at row 1. Compare the next run, where the name itself is unknown and no row is given.
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find(":1: error: missing the columns X, Y, Name, Tel, Info"),
              std::string::npos)
        << other.err;
    const Run_Result none = run({QRLFS_IMPORT_BIN, "--sheet", "Nope", where}, {.cwd = dir.path()});
    EXPECT_EQ(none.status, 1);
    // The message lists the sheets in the workbook, so this also checks that both names are read
    // from the file.
    EXPECT_EQ(none.err, where +
                            ": error: the workbook has no sheet named \"Nope\": its sheets are "
                            "\"Orte\", \"Notizen\"\n" +
                            where + ": 1 error\n");
  }
}

// Only parts of the output are looked for here, so the example may gain marks without breaking the
// test. Its pictures come before the map in the archive, which means the reader has to search the
// entries for the map instead of taking the first.
TEST(Workbook_Import, ReadsTheKmlInsideAKmz) {
  Temp_Dir dir;
  const std::string kmz = EXAMPLES_DIR "/geo/tipps.kmz";
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", EXAMPLES_DIR "/geo/control.csv", kmz},
                           {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAP_NAME=Altstadt-Tipps\r\n"), std::string::npos) << r.out;
  // \xE2\x80\x93 is an en dash in UTF-8. A hexadecimal escape runs on through any further
  // hexadecimal digits; the "S" after it is none, so it ends there. A text going on with a digit
  // or a letter from a to f would need its string split.
  EXPECT_NE(r.out.find("Name=Viktualienmarkt\r\nInfo=Markt seit 1807 Mo\xE2\x80\x93Sa\r\n"
                       "Tel=+49 89 89068205\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Name=Hofgarten\r\nInfo=Renaissance-Garten\r\n"), std::string::npos);
  // The file on the command line is the KMZ, yet line numbers in messages count within the map
  // inside it, so the note has to name that entry.
  EXPECT_NE(r.err.find(kmz + ": note: reading \"doc.kml\", the map inside; lines are its lines\n"),
            std::string::npos)
      << r.err;
  // A workbook option on a KMZ is said to do nothing.
  const Run_Result sheet =
      run({QRLFS_IMPORT_BIN, "--sheet", "A", "--control", EXAMPLES_DIR "/geo/control.csv", kmz},
          {.cwd = dir.path()});
  EXPECT_NE(sheet.err.find(kmz + ": warning: --sheet is for workbooks (.xlsx, .ods): this is a "
                                 "KMZ file\n"),
            std::string::npos)
      << sheet.err;
}

// An Excel workbook of one sheet whose rows are these (<row> elements).
std::string xlsx(const std::string& rows, const std::string& shared = "",
                 const std::string& workbook_pr = "") {
  // A cell's s attribute counts from 0 through the <xf> of cellXfs: 1 is the built-in date 14, 2
  // is format 164, 3 is the built-in time 20, 4 is format 165. The lone <xf> in cellStyleXfs is
  // there to be passed over: counted in, it would shift the list by one, and s="1" would land on
  // format 0 and give 45413 in place of 2024-05-01.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\\ hh:mm\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"&quot;d&quot;0.00\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
      "<xf numFmtId=\"20\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
  // The sheet is reached in steps: its r:id "rId7" is looked up in the relationships, whose target
  // is relative to xl/. "Pier" is shared text 0, so texts passed in shared start at 1. The header
  // fills row 1, with Tel in D and Info in E, and the rows given must therefore start at 2.
  return zip_of({
      {"[Content_Types].xml", "<Types/>"},
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"r\">" + workbook_pr +
           "<sheets><sheet name=\"Marks\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId7\" Target=\"worksheets/s.xml\"/></Relationships>"},
      {"xl/styles.xml", styles},
      {"xl/sharedStrings.xml", "<sst><si><t>Pier</t></si>" + shared + "</sst>"},
      {"xl/worksheets/s.xml",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
       "<t>X</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Y</t></is></c>"
       "<c r=\"C1\" t=\"inlineStr\"><is><t>Name</t></is></c><c r=\"D1\" "
       "t=\"inlineStr\"><is><t>Tel</t></is></c><c r=\"E1\" t=\"inlineStr\">"
       "<is><t>Info</t></is></c></row>" +
           rows + "</sheetData></worksheet>"},
  });
}

// A row 2 of X=1, Y=2, Name from the shared texts, Tel=t and this Info cell.
std::string info_row(const std::string& info_cell) {
  // An empty info_cell leaves E2 out of the row. The 0 in C2 is an index into the shared texts,
  // not a value, while t="str" in D2 carries its text directly.
  return "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\" "
         "t=\"s\"><v>0</v></c><c r=\"D2\" t=\"str\"><v>t</v></c>" +
         info_cell + "</row>";
}

// One Info cell and what it must become. workbook_pr has a default so that the cases without a
// setting of the workbook can leave it out.
struct Cell_Case {
  const char* what;
  std::string cell;  // the Info cell, at E2
  std::string info;  // the Info it gives
  std::string workbook_pr = "";
};

TEST(Workbook_Import, ReadsEachKindOfExcelCellAsTheValueItHolds) {
  // A date is a count of days, its fraction the time: 45413 is 2024-05-01, and .4375 of 24 hours
  // is 10.5 hours, so 10:30. Counts below zero go back from 1899-12-30: 9494 days earlier is
  // 1874-01-01. The 1904 count starts 1462 days later, so 43951 + 1462 = 45413 is the same day
  // again. In format 165 the "d" is quoted text and does not make 3.5 a date.
  const std::vector<Cell_Case> cases{
      {"a shared text of styled runs, its phonetic reading left out",
       "<c r=\"E2\" t=\"s\"><v>1</v></c>", "Old stone pier"},
      {"an inline text", "<c r=\"E2\" t=\"inlineStr\"><is><t>quay</t></is></c>", "quay"},
      {"a yes-or-no", "<c r=\"E2\" t=\"b\"><v>1</v></c>", "TRUE"},
      {"an error", "<c r=\"E2\" t=\"e\"><v>#N/A</v></c>", "#N/A"},
      {"a date written as a date", "<c r=\"E2\" t=\"d\"><v>2024-05-01T10:30:00</v></c>",
       "2024-05-01 10:30"},
      {"a number in its shortest exact form", "<c r=\"E2\"><v>48.137100000000004</v></c>",
       "48.1371"},
      {"a whole number without an exponent", "<c r=\"E2\"><v>1E5</v></c>", "100000"},
      {"a huge number", "<c r=\"E2\"><v>1E+20</v></c>", "1e+20"},
      {"a date by a built-in format", "<c r=\"E2\" s=\"1\"><v>45413</v></c>", "2024-05-01"},
      {"a date and time by the workbook's format", "<c r=\"E2\" s=\"2\"><v>45413.4375</v></c>",
       "2024-05-01 10:30"},
      {"a time", "<c r=\"E2\" s=\"3\"><v>0.4375</v></c>", "10:30"},
      {"a day before 1900", "<c r=\"E2\" s=\"1\"><v>-9494</v></c>", "1874-01-01"},
      {"a day of the 1904 count", "<c r=\"E2\" s=\"1\"><v>43951</v></c>", "2024-05-01",
       "<workbookPr date1904=\"1\"/>"},
      {"a format whose letters are quoted is no date", "<c r=\"E2\" s=\"4\"><v>3.5</v></c>", "3.5"},
      {"a cell after an empty one left out", "", ""},
  };
  for (const Cell_Case& c : cases) {
    Temp_Dir dir;
    std::string rows = info_row(c.cell);
    // This case swaps in a whole row, since it is about a gap before Info and not about the Info
    // cell. A reader that counted cells without looking at r="E2" would put "after" under Tel.
    if (c.cell.empty()) {
      // Tel (D) left out: Info at E stays in its column.
      rows =
          "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\" "
          "t=\"s\"><v>0</v></c><c r=\"E2\" t=\"inlineStr\"><is><t>after</t></is></c></row>";
    }
    // The second shared text has index 1, the one the first case names. Its runs join to "Old
    // stone pier", the blank coming from the second run, where xml:space keeps it; the <rPh>
    // reading must not be added.
    write_file(dir / "m.xlsx",
               xlsx(rows,
                    "<si><r><t>Old stone</t></r><r><t xml:space=\"preserve\"> pier</t></r>"
                    "<rPh><t>reading</t></rPh></si>",
                    c.workbook_pr));
    const Run_Result r = run({QRLFS_IMPORT_BIN, "m.xlsx"}, {.cwd = dir.path()});
    // An assertion, so a failed run ends the test here: the search in its output would only repeat
    // the failure. The check after it lets the remaining cases go on.
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const std::string info = c.cell.empty() ? "after" : c.info;
    // The output puts Info before Tel although the sheet has them the other way round. With D2
    // left out, Tel is the one blank written for a missing telephone.
    EXPECT_NE(r.out.find("Name=Pier\r\nInfo=" + info + "\r\nTel=" + (c.cell.empty() ? " " : "t") +
                         "\r\n"),
              std::string::npos)
        << c.what << ":\n"
        << r.out;
  }
}

// An OpenDocument spreadsheet whose first table's rows are these.
std::string ods(const std::string& rows) {
  // Cells here carry no reference such as A1: a cell's column and row follow from what stands
  // before it, repeats included.
  const std::string header =
      "<table:table-row><table:table-cell><text:p>X</text:p></table:table-cell><table:table-cell>"
      "<text:p>Y</text:p></table:table-cell><table:table-cell><text:p>Name</text:p>"
      "</table:table-cell><table:table-cell><text:p>Tel</text:p></table:table-cell>"
      "<table:table-cell><text:p>Info</text:p></table:table-cell></table:table-row>";
  // OpenDocument wants the mimetype entry first and uncompressed, hence its place in the list and
  // the false, which stores the entries as they are. The short namespace addresses mean the test
  // holds only while the reader does not insist on the standard's own.
  return zip_of(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
       {"content.xml",
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
        "<office:body><office:spreadsheet><table:table table:name=\"S\">" +
            header + rows +
            "</table:table></office:spreadsheet></office:body></office:document-content>"}},
      false);
}

// Two runs over nearly the same rows. The first has a row without X and Y and must fail at that
// row's number; the second gives the row its place and checks the output.
TEST(Workbook_Import, ReadsOpenDocumentRowsAndCellsAsTheyRepeat) {
  Temp_Dir dir;
  const std::string cell = "<table:table-cell>";
  const std::string end = "</table:table-cell>";
  const auto text = [&](const std::string& t) { return cell + "<text:p>" + t + "</text:p>" + end; };
  // The displayed text is "shown", unlike the value, so a reader taking the text in place of
  // office:value fails on X and Y.
  const auto number = [&](const std::string& v) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + v +
           "\"><text:p>shown</text:p>" + end;
  };
  // Row numbers must count repeats: the header is 1, the doubled row 2 and 3, the blank ones 4 to
  // 1048573, and so "Quay" stands at 1048574. In that row the two repeated empty cells fill X and
  // Y; counted as one, they would move "Quay" from Name to Y.
  const std::string rows =
      // Two rows alike, stored once; a time; two blanks and a line break in a text.
      "<table:table-row table:number-rows-repeated=\"2\">" + number("1") + number("2") +
      text("Pier") + text("t") +
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT10H30M00S\"><text:p>"
      "10:30 AM</text:p>" +
      end + "</table:table-row>" +
      // A million blank rows, as a program pads a sheet.
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
      "table:number-columns-repeated=\"1024\"/></table:table-row>" +
      // Empty cells repeated before the ones read; a comment; a percentage; a yes-or-no.
      "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>" + text("Quay") +
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25 %"
      "</text:p><office:annotation><text:p>secret</text:p></office:annotation>" +
      end + cell + "<text:p>a<text:s text:c=\"2\"/>b<text:line-break/>c</text:p>" + end +
      "</table:table-row>" + "<table:table-row>" + number("3") + number("4") + text("Bell") +
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"><text:p>"
      "FALSCH</text:p>" +
      end + text("i") + "</table:table-row>";
  write_file(dir / "m.ods", ods(rows));
  const Run_Result r = run({QRLFS_IMPORT_BIN, "m.ods"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 1) << r.err;  // the third row has no place
  // The number proves that the million blank rows were counted though they give no marks.
  EXPECT_NE(r.err.find("m.ods:1048574: error: X is \"\", not an integer"), std::string::npos)
      << r.err;
  // With its place, the rows are what the cells hold, at their rows' numbers.
  const std::string placed = "<table:table-row>" + number("5") + number("6") + text("Quay") +
                             "<table:table-cell office:value-type=\"percentage\" "
                             "office:value=\"0.25\"><text:p>25 %</text:p><office:annotation>"
                             "<text:p>secret</text:p></office:annotation>" +
                             end + cell +
                             "<text:p>a<text:s text:c=\"2\"/>b<text:line-break/>c"
                             "</text:p>" +
                             end + "</table:table-row>";
  // Keeps the rows up to the one without a place and puts the placed one in its stead, at the same
  // row number. The searched text must match the row's opening above letter for letter: if it were
  // not found, substr would keep the whole string and the bad row with it.
  write_file(dir / "m.ods", ods(rows.substr(0, rows.find("<table:table-row><table:table-cell "
                                                         "table:number-columns-repeated=\"2\"/>")) +
                                placed));
  const Run_Result ok = run({QRLFS_IMPORT_BIN, "m.ods"}, {.cwd = dir.path()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  // The doubled row gives two marks. The percentage comes out as the stored 0.25, not the
  // displayed "25 %", and the annotation's text does not appear. In Info the two blanks stay,
  // while the line break becomes one blank, which the warning below reports.
  EXPECT_EQ(ok.out,
            "[MapInfo]\r\nMAP_NAME=\r\nB=1\r\nGeoMark=1\r\n"
            "\r\n[GeoMark0]\r\nX=1\r\nY=2\r\nName=Pier\r\nInfo=10:30\r\nTel=t\r\n"
            "\r\n[GeoMark1]\r\nX=1\r\nY=2\r\nName=Pier\r\nInfo=10:30\r\nTel=t\r\n"
            "\r\n[GeoMark2]\r\nX=5\r\nY=6\r\nName=Quay\r\nInfo=a  b c\r\nTel=0.25\r\n");
  EXPECT_NE(ok.err.find("m.ods:1048574: warning: Info holds a line break"), std::string::npos)
      << ok.err;
}

}  // namespace

namespace {

// One archive and the messages it must bring. err is compared whole, count line included, so a
// change of wording in the program has to be made here as well.
struct Hostile_Case {
  const char* what;
  std::string name;   // the file's name
  std::string bytes;  // its content
  std::string err;    // the messages
};

std::string kml_of(const std::string& placemarks) {
  return "<kml><Document>" + placemarks + "</Document></kml>";
}

// KML writes longitude before latitude. There is neither a description nor a telephone, which is
// where the two notes on missing texts in the checksum case come from.
const std::string kPlacemark =
    "<Placemark><name>Pier</name><Point><coordinates>11.57,48.14</coordinates></Point>"
    "</Placemark>";

// Builds the archives in memory, since some would be large or awkward to keep as files. Each is
// meant to trip one particular limit or check, so its other properties should stay within bounds.
std::vector<Hostile_Case> hostile_cases() {
  std::vector<Hostile_Case> cases;
  // Well-formed XML that inflates a thousand times: the reader would walk it without end.
  std::string bomb = "<kml><Document>";
  // Room for the whole text at once, which spares copying it again and again as it grows. At a
  // thousandfold the archive is about 0.2 MiB, so the limit is near 64 x 0.2 + 64 = 77 MiB, well
  // below these 200.
  bomb.reserve(std::size_t{200} << 20);
  while (bomb.size() < (std::size_t{200} << 20)) bomb += "<a/><a/><a/><a/><a/><a/><a/><a/>";
  bomb += "</Document></kml>";
  std::string bombed = zip_of({{"doc.kml", bomb}});
  // clear() keeps the memory, so shrink_to_fit() asks for it back; otherwise 200 MiB would stay
  // taken while the other cases are built.
  bomb.clear();
  bomb.shrink_to_fit();
  cases.push_back({"a ZIP bomb", "m.kmz", std::move(bombed),
                   "m.kmz: error: the archive's entries inflate to more than 64 times its size "
                   "plus 64 MiB, more than any map's file does (a ZIP bomb?)\n"
                   "m.kmz: note: reading \"doc.kml\", the map inside; lines are its lines\n"
                   "m.kmz: 1 error, 1 note\n"});
  std::vector<std::pair<std::string, std::string>> many;
  // The map comes last, as entry 10001, and is a good one: what is refused is the number of
  // entries. No note on reading "doc.kml" is expected, for the refusal comes before a map is
  // chosen.
  for (int i = 0; i < 10000; ++i) many.emplace_back("files/" + std::to_string(i) + ".png", "");
  many.emplace_back("doc.kml", kml_of(kPlacemark));
  cases.push_back({"ten thousand entries", "m.kmz", zip_of(many),
                   "m.kmz: error: the archive holds 10001 entries: a workbook or a KMZ holds a few "
                   "dozen, and at most 4096 are read\n"
                   "m.kmz: 1 error\n"});
  // A sheet that declares entities, each ten of the last: refused before any is expanded.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"ha\">";
  // "a" is two letters and b to j are nine levels of ten, so &j; would stand for 10^9 times "ha",
  // two billion bytes from a few hundred. c - 1 is an int, and the cast turns it back into the
  // letter before.
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += "\">";
  }
  laughs +=
      "]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&j;</t></is></c></row>"
      "</sheetData></worksheet>";
  cases.push_back(
      {"an Excel sheet of a billion laughs", "m.xlsx",
       zip_of({{"xl/workbook.xml",
                "<workbook><sheets><sheet name=\"S\" id=\"r1\"/></sheets>"
                "</workbook>"},
               {"xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"r1\" Target=\"/xl/s.xml\"/></Relationships>"},
               {"xl/s.xml", laughs}}),
       "m.xlsx/xl/s.xml:1: error: the file's <!DOCTYPE ...> declares rules of its own, which no "
       "map file needs (and which can make a small file cost without end): remove its [...] "
       "part\n"
       "m.xlsx: 1 error\n"});
  // Shared texts that inflate far beyond what the sheet could ever use of them.
  std::string texts = "<sst>";
  // About 40 MiB of texts is below the 64 MiB that any archive may inflate to, so the bomb check
  // lets them through and the limit on texts has to stop them. The sheet is empty and uses none of
  // them.
  while (texts.size() < (std::size_t{40} << 20))
    texts += "<si><t>" + std::string(4000, 'a') + "</t></si>";
  texts += "</sst>";
  cases.push_back(
      {"an Excel workbook of huge shared texts", "m.xlsx",
       zip_of({{"xl/workbook.xml",
                "<workbook><sheets><sheet name=\"S\" id=\"r1\"/></sheets>"
                "</workbook>"},
               {"xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"r1\" Target=\"s.xml\"/></Relationships>"},
               {"xl/sharedStrings.xml", texts},
               {"xl/s.xml", "<worksheet/>"}}),
       "m.xlsx: error: the workbook's texts take more than twice the file plus 4 MiB, more than a "
       "map's sheet holds\n"
       "m.xlsx: 1 error\n"});
  // A stored entry one byte of which changed on the way: its CRC tells.
  std::string torn = zip_of({{"doc.kml", kml_of(kPlacemark)}}, false);
  // The false above stores the entry uncompressed, so "Pier" can be found in the archive's bytes.
  // "Tier" has the same length and is still well-formed XML, which leaves the checksum as the one
  // thing wrong; the usual notes on the placemark appear beside the error.
  torn[torn.find("Pier")] = 'T';
  cases.push_back({"an entry whose CRC does not match", "m.kmz", torn,
                   "m.kmz: error: the archive's entry \"doc.kml\" is broken: its data do not match "
                   "their checksum\n"
                   "m.kmz: note: reading \"doc.kml\", the map inside; lines are its lines\n"
                   "m.kmz: note: 1 placemark has no telephone (Tel): written as one blank, as the "
                   "device needs a text there\n"
                   "m.kmz: note: 1 placemark has no information text (Info): written as one "
                   "blank, as the device needs a text there\n"
                   "m.kmz: 1 error, 3 notes\n"});
  std::string locked = zip_of({{"doc.kml", kml_of(kPlacemark)}});
  // The flags follow the 4-byte signature and a 2-byte version in the entry's header, so they are
  // at 6; the directory's record has two versions before them, so there they are at 8. Both copies
  // are set so that they agree.
  locked[6] = 1;  // the encrypted flag, in the entry's header and in the directory
  locked[locked.find("PK\x01\x02") + 8] = 1;
  cases.push_back({"an encrypted entry", "m.kmz", locked,
                   "m.kmz: error: the archive's entry \"doc.kml\" is encrypted: save the file "
                   "without a password\n"
                   "m.kmz: note: reading \"doc.kml\", the map inside; lines are its lines\n"
                   "m.kmz: 1 error, 1 note\n"});
  std::string cut = zip_of({{"doc.kml", kml_of(kPlacemark)}});
  // The record that closes a ZIP archive and points to its directory is at least 22 bytes long, so
  // losing 10 breaks it, though the entry itself is whole.
  cut.resize(cut.size() - 10);
  cases.push_back({"an archive cut short", "m.kmz", cut,
                   "m.kmz: error: cannot read it as a ZIP archive: its directory of entries is "
                   "missing or broken\n"
                   "m.kmz: 1 error\n"});
  // The workbook holds one shared text, index 0, so 7 is beyond the end. The 2 in the message is
  // the sheet's row.
  cases.push_back(
      {"a sheet naming a shared text the workbook lacks", "m.xlsx",
       xlsx("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>"),
       "m.xlsx:2: error: a cell names shared text \"7\", which the workbook does not hold: it is "
       "broken\n"
       "m.xlsx: 1 error\n"});
  return cases;
}

// Each is an error that writes nothing, within three times the file plus 8 MiB.
TEST(Workbook_Import, RefusesHostileArchivesWithinTheMemoryBound) {
  for (const Hostile_Case& c : hostile_cases()) {
    Temp_Dir dir;
    write_file(dir / c.name, c.bytes);
    // Run with -o so that a file could appear: its absence below shows that a refused archive
    // leaves no partial output. own_peak goes with the max_rss_kb checked at the end.
    const Run_Result r =
        run({QRLFS_IMPORT_BIN, "-o", "m.ini", c.name}, {.cwd = dir.path(), .own_peak = true});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "m.ini")) << c.what;
#ifndef QRLFS_SANITIZED
    // The bound is worked out in bytes and divided into kilobytes: an archive of 200 KiB may take
    // 600 + 8192 = 8792. It grows with the archive and not with what it inflates to. Builds with
    // sanitizers skip it, as those add memory of their own.
    EXPECT_LE(r.max_rss_kb, static_cast<long>((3 * c.bytes.size() + (std::size_t{8} << 20)) / 1024))
        << c.what;
#endif
  }
}

}  // namespace
