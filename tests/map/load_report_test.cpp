// What qrlfs tells the user on standard error about their description.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support.h"

namespace {

const std::string kHead = "[MapInfo]\nMAP_NAME=T\nB=1\nGeoMark=1\n";  // lines 1-4

// A complete mark section: six lines.
std::string mark(int i) {
  // The number goes into X and Name as well as the header, so no two of these marks share a
  // position or a name. Otherwise the notes about shared places and equal names would turn up in
  // cases that are about something else. Y, Info and Tel may repeat: none of the expected reports
  // remarks on that.
  return "[GeoMark" + std::to_string(i) + "]\nX=" + std::to_string(i) + "\nY=2\nName=N" +
         std::to_string(i) + "\nInfo=I\nTel=T\n";
}

// One description and everything qrlfs must say about it. The text is a std::string because some
// cases hold NUL bytes, which a plain C string would end at.
struct Report_Case {
  const char* what;
  std::string text;  // LF line ends; written with CRLF
  // The expected lines without the closing count, which with_summary() adds. Empty means that
  // standard error must stay empty too, with no summary line.
  std::string err;
  // 1 where the report holds an error, 0 where it holds nothing worse than warnings and notes: a
  // description whose marks end early still converts.
  int status;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Report_Case. With it a failing case is named by its label; without it the object would be dumped
// as raw bytes.
void PrintTo(const Report_Case& c, std::ostream* os) {
  *os << c.what;
}

// The lines and the summary line qrlfs ends them with, as compilers do.
std::string with_summary(const std::string& lines, const std::string& file = "m.ini") {
  // Indexed in step with words below, which also fixes the order of the summary: errors, then
  // warnings, then notes.
  std::size_t counts[3] = {};
  const char* words[3] = {"error", "warning", "note"};
  // Each ": " is a place where a severity word may follow. In "m.ini:12: warning: X in" the one
  // after 12 counts as a warning, and the one after "warning" is passed over because "X in" is
  // none of the words. A quoted "Name: Church" is passed over the same way. The step at the end
  // moves past the colon just seen, or the search would find it for ever.
  for (std::size_t at = 0; (at = lines.find(": ", at)) != std::string::npos; ++at) {
    // The comparison takes in the colon after the word, so the word alone within a sentence does
    // not count. Reading from at + 2 stays in range even at the end of the text, since find() has
    // just matched two characters there. Each match adds 1, a mismatch 0.
    for (std::size_t k = 0; k < 3; ++k)
      counts[k] +=
          lines.compare(at + 2, std::strlen(words[k]) + 1, std::string(words[k]) + ":") == 0;
  }
  // Kinds that did not occur are left out and the others are joined by commas, with an "s" unless
  // the count is one. One error and one warning give "m.ini: 1 error, 1 warning"; three warnings
  // alone give "m.ini: 3 warnings".
  std::string summary;
  for (std::size_t k = 0; k < 3; ++k) {
    if (counts[k] == 0) continue;
    summary += (summary.empty() ? "" : ", ") + std::to_string(counts[k]) + " " + words[k] +
               (counts[k] == 1 ? "" : "s");
  }
  // With nothing counted the lines come back unchanged, so a clean case expects an empty string
  // and not a summary of zeros.
  return summary.empty() ? lines : lines + file + ": " + summary + "\n";
}

// Ends with the line feed, so it can only be the last part of a message. It stands above kCases
// because constants of one source file are initialized in the order they are defined, and the
// table copies its text while being built; the same holds for kHead.
const std::string kFix = "; write B=1 in [MapInfo] to convert the marks\n";

// Line numbers follow from the sections before them: in "section lacks a key" the head and three
// marks fill 4 + 3 * 6 = 22 lines, so [GeoMark3] is at 23. Wrapped integers keep their low 32
// bits: 4294967396 - 4294967296 = 100, and -2147483649 + 4294967296 = 2147483647. Texts with NULs
// give their length, since the constructor would otherwise stop at the first NUL; recount it when
// editing one. Some literals are split because a hex escape swallows every hex digit after it:
// "\x7F" followed directly by "E" would be read as one escape.
const Report_Case kCases[] = {
    {"clean", kHead + mark(0) + mark(1), "", 0},
    {"B missing", "[MapInfo]\nGeoMark=1\n", "m.ini: error: [MapInfo] has no B" + kFix, 1},
    {"B with blanks", "[MapInfo]\nB = 1\nGeoMark=1\n",
     "m.ini:2: error: B is \" 1\", not an integer (the line reads \"B = 1\"); write B=1 (a "
     "number has no blank or plus sign)\n",
     1},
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
     "mark. B and GeoMark are switches, not counts: write GeoMark=1 (the marks are counted from "
     "the [GeoMarkN] sections)\n",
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
     "m.ini:11: warning: [GeoMark1] has no Y, Name, Info or Tel\n"
     "m.ini:12: warning: X in [GeoMark1] is \"1.5\", not an integer, so the marks end there: 1 "
     "mark converted\n",
     0},
    {"control bytes are escaped", kHead + "[GeoMark0]\nX=\x1b[31m\n",
     "m.ini:5: warning: [GeoMark0] has no Y, Name, Info or Tel\n"
     "m.ini:6: warning: X in [GeoMark0] is \"\\x1b[31m\", not an integer, so the marks end there: "
     "no mark is converted, and the mark file holds one empty mark\n",
     0},
    {"numbered from 1", kHead + mark(1) + mark(2),
     "m.ini: warning: there is no [GeoMark0], so the mark file holds one empty mark: the marks are "
     "numbered from [GeoMark0], so rename [GeoMark1] to [GeoMark0], [GeoMark2] to [GeoMark1], and "
     "so on\n"
     "m.ini:5: warning: [GeoMark1] is never read: the marks end at [GeoMark0], which is missing or "
     "incomplete; qrlfs-import renumbers the sections from 0, keeping the 2 marks after it "
     "(qrlfs-import -o renumbered.ini m.ini)\n",
     0},
    {"a leading zero", kHead + mark(0) + "[GeoMark01]\nX=1\nY=2\nName=A\nInfo=I\nTel=T\n",
     "m.ini:11: warning: [GeoMark01] is never read: mark numbers have no leading zeros, write "
     "[GeoMark1]\n",
     0},
    {"blanks and a plus sign in numbers",
     kHead + "[GeoMark0]\nX= 120\nY=2\nName=N\nInfo=I\nTel=T\n" +
         "[GeoMark1]\nX=+7\nY=2\nName=N\nInfo=I\nTel=T\n",
     "m.ini:6: warning: X in [GeoMark0] is \" 120\", not an integer, so the marks end there: no "
     "mark is converted, and the mark file holds one empty mark; write X=120 (a number has no "
     "blank or plus sign)\n"
     "m.ini:11: warning: [GeoMark1] is never read: the marks end at [GeoMark0], which is missing "
     "or incomplete\n"
     "m.ini:12: warning: X in [GeoMark1] is \"+7\", not an integer; write X=7 (a number has no "
     "blank or plus sign) ([GeoMark1] is never read: the marks end at [GeoMark0])\n",
     0},
    {"a key with blanks around '=' and a text starting with a blank",
     kHead + "[GeoMark0]\nX=1\nY=2\nName = Caf\xC3\xA9 am Markt\nInfo= Harbour side\nTel=T\n",
     "m.ini:8: warning: \"Name = Caf\xC3\xA9 am Markt\" in [GeoMark0] is read as Name, its value "
     "with "
     "the blanks around it: write \"Name=Caf\xC3\xA9 am Markt\"\n"
     "m.ini:9: note: Info in [GeoMark0] starts with a blank, which is stored with it; if it is not "
     "meant, write \"Info=Harbour side\"\n",
     0},
    {"a colon instead of '='", kHead + mark(0) + "[GeoMark1]\nX=1\nY=2\nName: A\nInfo=I\nTel=T\n",
     "m.ini:11: warning: [GeoMark1] has no Name, so the marks end there: 1 mark converted\n"
     "m.ini:14: warning: \"Name: A\" in [GeoMark1] is not read: a key and its value are joined by "
     "'=': write \"Name=A\"\n",
     0},
    {"a line in Windows-1252", kHead + "[GeoMark0]\nX=1\nY=2\nName=Caf\xE9\nInfo=I\nTel=T\n",
     "m.ini:8: warning: the line is not UTF-8 but reads as Windows-1252 (\"Name=Caf\xC3\xA9\"): "
     "the "
     "device gets its bytes as they stand; save the description as UTF-8 (in the editor's \"Save "
     "as\", or qrlfs-import --encoding for a CSV)\n",
     0},
    {"a CSV file", "X;Y;Name;Tel;Info\n1;2;a;b;c\n",
     "m.ini: error: this looks like a CSV file (a spreadsheet's export), not a description: "
     "qrlfs-import turns it into one (qrlfs-import -o map.ini marks.csv)\n",
     1},
    {"a GPS unit's GPX file",
     "<?xml version=\"1.0\"?>\n<!-- from the unit -->\n<gpx version=\"1.1\">\n<wpt lat=\"1\" "
     "lon=\"2\"/></gpx>\n",
     "m.ini: error: this is a GPX file (a GPS unit's waypoints), not a description: qrlfs-import "
     "turns it into one, placing each mark on the map picture through its control points "
     "(qrlfs-import --control control.csv -o map.ini walk.gpx)\n",
     1},
    {"a web map's KML",
     "<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\"><Document/></kml:kml>",
     "m.ini: error: this is a KML file (a web map's places), not a description: qrlfs-import turns "
     "it into one, placing each mark on the map picture through its control points (qrlfs-import "
     "--control control.csv -o map.ini places.kml)\n",
     1},
    {"a GeoJSON file", "\xEF\xBB\xBF {\"type\": \"FeatureCollection\", \"features\": []}\n",
     "m.ini: error: this is a GeoJSON file, not a description: qrlfs-import turns it into one, "
     "placing each mark on the map picture through its control points (qrlfs-import --control "
     "control.csv -o map.ini places.geojson)\n",
     1},
    {"a CSV of latitudes and longitudes", "Name;Breitengrad;Lat;Lon\nA;1;48.1;11.5\n",
     "m.ini: error: this is a CSV file of latitudes and longitudes, not a description: "
     "qrlfs-import turns it into one, placing each mark on the map picture through its control "
     "points (qrlfs-import --control control.csv -o map.ini places.csv)\n",
     1},
    {"random bytes with NULs", std::string("\x7F\x45\x4C\x46\x02\x01\x01\x00\x00\x00 text\n", 15),
     "m.ini: error: the file is binary data, not a description (a text file in INI form)\n", 1},
    {"a spreadsheet saved as Unicode text",
     std::string("\xFF\xFEX\0\t\0Y\0\t\0N\0a\0m\0e\0\t\0T\0e\0l\0\t\0I\0n\0f\0o\0\r\0\n\0"
                 "1\0\t\0002\0\t\0a\0\t\0b\0\t\0c\0\r\0\n\0",
                 62),
     "m.ini: error: this is a spreadsheet saved as Unicode text (UTF-16), not a description: "
     "qrlfs-import reads it as it is (qrlfs-import -o map.ini marks.txt)\n",
     1},
    {"text for a kilobyte, then NULs",
     std::string(1500, 'a') + std::string("\0\0\x01\x02", 4) + "\n",
     "m.ini: error: the file is binary data, not a description (a text file in INI form)\n", 1},
    {"slips in five sections, some after the marks' end, all in one run",
     kHead + mark(0) + "[GeoMark1]\nX = 120\nY = -40\nName=Inn\nInfo=I\nTel=T\n" +
         "[GeoMark2]\nX=3\nY=4\nName: Church\nInfo=I\nTel=T\n" +
         "[GeoMark3]\nX=+7\nY=5\nname=Mill\nInfo=I\nTel=T\n" +
         "[GeoMark4]\nX=1\nY=1\nName=W\nInfo=I\n",
     "m.ini:12: warning: X in [GeoMark1] is \" 120\", not an integer, so the marks end there: 1 "
     "mark converted; write X=120 (a number has no blank or plus sign)\n"
     "m.ini:13: warning: Y in [GeoMark1] is \" -40\", not an integer; write Y=-40 (a number has no "
     "blank or plus sign)\n"
     "m.ini:17: warning: [GeoMark2] is never read: the marks end at [GeoMark1], which is missing "
     "or "
     "incomplete\n"
     "m.ini:20: warning: \"Name: Church\" in [GeoMark2] is not read: a key and its value are "
     "joined "
     "by '=': write \"Name=Church\" ([GeoMark2] is never read: the marks end at [GeoMark1])\n"
     "m.ini:24: warning: X in [GeoMark3] is \"+7\", not an integer; write X=7 (a number has no "
     "blank or plus sign) ([GeoMark3] is never read: the marks end at [GeoMark1])\n"
     "m.ini:26: warning: \"name\" in [GeoMark3] is not read as Name (written in another case); "
     "write Name=... ([GeoMark3] is never read: the marks end at [GeoMark1])\n"
     "m.ini:29: warning: [GeoMark4] has no Tel ([GeoMark4] is never read: the marks end at "
     "[GeoMark1])\n",
     0},
    {"an empty coordinate and a key after a blank, in a section never read",
     kHead + mark(0) + "[GeoMark1]\nX=1\n[GeoMark2]\nX=\n Y=2\nName=N\nInfo=I\nTel=T\n",
     "m.ini:11: warning: [GeoMark1] has no Y, so the marks end there: 1 mark converted\n"
     "m.ini:11: warning: [GeoMark1] has no Name, Info or Tel\n"
     "m.ini:13: warning: [GeoMark2] is never read: the marks end at [GeoMark1], which is missing "
     "or incomplete\n"
     "m.ini:14: warning: X in [GeoMark2] is empty ([GeoMark2] is never read: the marks end at "
     "[GeoMark1])\n"
     "m.ini:15: warning: \" Y\" in [GeoMark2] is not read as Y (a blank before the key); write "
     "Y=... ([GeoMark2] is never read: the marks end at [GeoMark1])\n",
     0},
    {"gap", kHead + mark(0) + mark(1) + mark(3),
     "m.ini:17: warning: [GeoMark3] is never read: the marks end at [GeoMark2], which is missing "
     "or incomplete; qrlfs-import renumbers the sections from 0, keeping the 1 mark after it "
     "(qrlfs-import -o renumbered.ini m.ini)\n",
     0},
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
     "m.ini:2: warning: MAP_NAME in [MapInfo] is 300 bytes, cut to fit the 255 bytes it may "
     "hold\n"
     "m.ini:8: warning: Name in [GeoMark0] is 40 bytes, cut to fit the 31 bytes it may hold\n",
     0},
    // Near misses, at the line the user got wrong.
    {"tab before a key", kHead + mark(0) + "[GeoMark1]\n\tX=1\nY=2\nName=N\nInfo=I\nTel=T\n",
     "m.ini:11: warning: [GeoMark1] has no X, so the marks end there: 1 mark converted\n"
     "m.ini:12: warning: \"\\tX\" in [GeoMark1] is not read as X (a tab before the key); write "
     "X=...\n",
     0},
    {"key in another case, while a later section answers by prefix",
     kHead + mark(0) + "[GeoMark1]\nx=1\nY=2\nName=N\nInfo=I\nTel=T\n" + mark(10),
     "m.ini:12: warning: \"x\" in [GeoMark1] is not read as X (written in another case); write "
     "X=...\n"
     "m.ini:17: warning: [GeoMark10] answers for [GeoMark1]: section names match by their start\n",
     0},
    {"blanks inside the brackets", kHead + mark(0) + "[ GeoMark1 ]\nX=1\n",
     "m.ini:11: warning: \"[ GeoMark1 ]\" is not read as [GeoMark1] (blanks inside the "
     "brackets); write [GeoMark1]\n",
     0},
    {"blanks inside the brackets after the marks' end",
     kHead + mark(0) + "[GeoMark1]\nX=1\n[ GeoMark4 ]\nX=1\nY=2\nName=N\nInfo=I\nTel=T\n",
     "m.ini:11: warning: [GeoMark1] has no Y, so the marks end there: 1 mark converted\n"
     "m.ini:11: warning: [GeoMark1] has no Name, Info or Tel\n"
     "m.ini:13: warning: \"[ GeoMark4 ]\" is not read as [GeoMark4] (blanks inside the brackets); "
     "write [GeoMark4] (though the marks end before it, at [GeoMark1])\n",
     0},
    {"section in another case", "[mapinfo]\nB=1\nGeoMark=1\n",
     "m.ini: error: [MapInfo] has no B; write B=1 in [MapInfo] to convert the marks\n"
     "m.ini:1: warning: \"[mapinfo]\" is not read as [MapInfo] (written in another case); write "
     "[MapInfo]\n",
     1},
    // Order: the cause said once.
    {"sections out of order", kHead + mark(0) + mark(10) + mark(20) + mark(1) + mark(2) + mark(3),
     "m.ini:23: warning: [GeoMark1] stands after [GeoMark10] (line 11): sections are matched by "
     "their start, so keep them in number order; 2 sections get their values from another "
     "section this way, among them [GeoMark2] (line 29, after [GeoMark20])\n",
     0},
    // Duplicates.
    {"a section twice", kHead + mark(0) + mark(1) + "[GeoMark1]\nX=9\n",
     "m.ini:17: warning: [GeoMark1] appears again (first at line 11): each key is read from the "
     "first of them that has it\n",
     0},
    {"a key twice", kHead + "[GeoMark0]\nX=1\nX=2\nY=2\nName=N\nInfo=I\nTel=T\n",
     "m.ini:7: warning: X appears again in [GeoMark0] (first at line 6): the first is read\n", 0},
    {"marks sharing a place and a name",
     kHead + mark(0) + "[GeoMark1]\nX=0\nY=2\nName=N0\nInfo=I\nTel=T\n",
     "m.ini:11: note: marks 0 and 1 share the position (0, 2)\n"
     "m.ini:11: note: marks 0 and 1 have the same name \"N0\"\n",
     0},
    // Integers beyond 32 bits, true lengths, switches.
    {"integer beyond 32 bits",
     kHead + "[GeoMark0]\nX=4294967396\nY=-2147483649\nName=N\nInfo=I\nTel=T\n",
     "m.ini:6: warning: X in [GeoMark0] is 4294967396, beyond 32 bits: it is stored as 100\n"
     "m.ini:7: warning: Y in [GeoMark0] is -2147483649, beyond 32 bits: it is stored as "
     "2147483647\n",
     0},
    {"true length of an overlong line",
     kHead + "[GeoMark0]\nX=1\nY=2\nName=N\nInfo=" + std::string(505, 'i') + "\nTel=T\n",
     "m.ini:9: warning: Info in [GeoMark0] is 505 bytes, cut to fit the 191 bytes it may hold\n",
     0},
    {"GeoMark taken for a count", "[MapInfo]\nB=1\nGeoMark=12\n" + mark(0),
     "m.ini:3: warning: GeoMark is 12, not 1, so no mark is read: the mark file holds one empty "
     "mark. B and GeoMark are switches, not counts: write GeoMark=1 (the marks are counted from "
     "the [GeoMarkN] sections)\n",
     0},
    // Not a description at all: one error that says what the file is.
    {"empty file", "",
     "m.ini: error: the file is empty: a description starts with [MapInfo], B=1 and GeoMark=1, "
     "then one [GeoMarkN] section a mark (see the example harbour.ini)\n",
     1},
    {"UTF-16 with a byte-order mark", std::string("\xFF\xFE[\0M\0a\0p\0", 10),
     "m.ini: error: the file is UTF-16 text (as Windows saves \"Unicode\"): save it as UTF-8 and "
     "convert again\n",
     1},
    {"UTF-16 without one", std::string("[\0M\0a\0p\0I\0n\0f\0o\0]\0\r\0", 20),
     "m.ini: error: the file is UTF-16 text (as Windows saves \"Unicode\"): save it as UTF-8 and "
     "convert again\n",
     1},
    {"binary data",
     std::string("\x7F"
                 "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
                 20),
     "m.ini: error: the file is binary data, not a description (a text file in INI form)\n", 1},
    {"a workbook", zip_of({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<w/>"}}),
     "m.ini: error: this is an Excel workbook (.xlsx), not a description: qrlfs-import turns it "
     "into one (qrlfs-import -o map.ini marks.xlsx)\n",
     1},
    {"a KMZ", zip_of({{"doc.kml", "<kml/>"}}),
     "m.ini: error: this is a KMZ file (KML packed in a ZIP archive), not a description: "
     "qrlfs-import turns it into one, placing each mark on the map picture through its control "
     "points (qrlfs-import --control control.csv -o map.ini places.kmz)\n",
     1},
    {"a mark file", std::string("QRLFS\0\0\0\0\0\0\0\0\0\0\0\x01", 17),
     "m.ini: error: this is a mark file (it starts with \"QRLFS\"), not a description; qrlfs-dump "
     "--format ini turns a mark file back into a description\n",
     1},
    // A NUL ends a value, as in a C string: what follows it is said to be lost.
    {"a NUL inside texts",
     std::string("[MapInfo]\nMAP_NAME=Port\0 x\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\n"
                 "Name=Harbour\0 Light\nInfo=I\nTel=T\n",
                 93),
     "m.ini:2: warning: MAP_NAME in [MapInfo] holds a NUL byte after \"Port\", where the name "
     "ends: \" x\" is lost; remove the byte\n"
     "m.ini:8: warning: Name in [GeoMark0] holds a NUL byte after \"Harbour\", where the text "
     "ends for the device: \" Light\" is lost; remove the byte\n",
     0},
    {"CR-only line ends", "[MapInfo]\rB=1\rGeoMark=1\r",
     "m.ini: error: the lines end in CR alone, so the whole file reads as one line: save it with "
     "LF or CRLF line ends and convert again\n",
     1},
};

// Adds nothing but the parameter type that TEST_P needs. The plain TESTs further down share the
// suite name but not this class, so they have no GetParam(); the table's cases run under the
// prefix given at the instantiation.
class Report : public testing::TestWithParam<Report_Case> {};

// Runs the real program once for each entry of kCases, in a directory of its own, so no case sees
// what another one wrote.
TEST_P(Report, PrintsExactlyTheseLines) {
  const Report_Case& c = GetParam();
  Temp_Dir dir;
  write_file(dir / "m.ini", crlf(c.text));
  // The file is named relative to the working directory because messages start with the name as it
  // was given: "m.ini:" is the same in every run, while a full path would carry the temporary
  // directory's name.
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path()});
  // The whole of standard error is compared, so an extra line, a missing one or a change of order
  // fails as surely as a wrong word. The status is still checked after a mismatch here, as EXPECT
  // does not end the test.
  EXPECT_EQ(r.err, with_summary(c.err));
  EXPECT_EQ(r.status, c.status);
}

// No name generator is given, so the cases are numbered by their place in the table, and one
// inserted in the middle renumbers those after it. The label printed by PrintTo is the steadier
// way to tell them apart.
INSTANTIATE_TEST_SUITE_P(Descriptions, Report, testing::ValuesIn(kCases));

// At most kShownOfAKind lines of one kind, then how many more; the summary counts them all.
TEST(Report, CapsEachKindAndCountsAll) {
  std::string text = kHead + "[GeoMark0]\nX=1\n";
  for (int i = 0; i < 24; ++i) text += "X=1\n";
  Temp_Dir dir;
  // The remaining keys complete the mark, so that no warning about a missing key mixes with the
  // repeated ones.
  write_file(dir / "m.ini", crlf(text + "Y=2\nName=N\nInfo=I\nTel=T\n"));
  const Run_Result r = run({QRLFS_BIN, "-q", "m.ini"}, {.cwd = dir.path()});
  std::string expected;
  for (int line = 7; line < 27; ++line) {
    expected += "m.ini:" + std::to_string(line) +
                ": warning: X appears again in [GeoMark0] (first at line 6): the first is read\n";
  }
  // The summary is written out here because with_summary() would get it wrong: it counts printed
  // lines, twenty repeats and the "and 4 more" line, which makes 21. The program counts the
  // findings, the four hidden ones included and the line about them not, which makes 24.
  EXPECT_EQ(r.err, expected +
                       "m.ini: warning: and 4 more repeated keys not shown\n"
                       "m.ini: 24 warnings\n");
}

// Headers that nearly name a section are many: the first in the file are shown,
// whatever order their names sort in.
TEST(Report, ShowsTheEarliestOfManyNearMisses) {
  // No kHead here: its [MapInfo] would supply B and remove the expected error, and its four lines
  // would shift the headers, which now stand at the line equal to the loop counter.
  std::string text, expected;
  for (int line = 1; line <= 25; ++line) {
    std::string name = "mapinfo";
    for (std::size_t bit = 0; bit < name.size(); ++bit) {
      // Capitals, never the first letter, and more of them early: name order is not file order.
      if (((2 * (25 - line) + 2) >> bit & 1) != 0)
        name[bit] = static_cast<char>(name[bit] - 'a' + 'A');
    }
    text += "[" + name + "]\n";
    // Only the first twenty in the file are expected in full; the other five appear just as a
    // number.
    if (line <= 20) {
      expected += "m.ini:" + std::to_string(line) + ": warning: \"[" + name +
                  "]\" is not read as [MapInfo] (written in another case); write [MapInfo]\n";
    }
  }
  Temp_Dir dir;
  write_file(dir / "m.ini", text);
  const Run_Result r = run({QRLFS_BIN, "-q", "m.ini"}, {.cwd = dir.path()});
  // None of the headers is taken for [MapInfo], so B is missing as well, and that error comes
  // before the near misses although it has no line number. The closing count takes in the five
  // hidden headers, 25 warnings in all, so it is spelled out instead of being left to
  // with_summary().
  EXPECT_EQ(r.err,
            "m.ini: error: [MapInfo] has no B; write B=1 in [MapInfo] to convert the marks\n" +
                expected +
                "m.ini: warning: and 5 more near misses not shown\n"
                "m.ini: 1 error, 25 warnings\n");
}

// The example stays silent, and so does its exported description.
TEST(Report, CleanExampleIsSilent) {
  Temp_Dir dir;
  // Working on a copy in the temporary directory keeps the run out of the examples directory and
  // lets the file be given by its bare name.
  write_file(dir / "harbour.ini", read_file(EXAMPLES_DIR "/harbour.ini"));
  const Run_Result r = run({QRLFS_BIN, "--check", "harbour.ini"}, {.cwd = dir.path()});
  // Empty means no summary line either, so a single note about the example would fail this.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The directory is left empty, so the open itself fails. The reason at the end of the message is
// the system's text for a missing file.
TEST(Report, UnopenableDescription) {
  Temp_Dir dir;
  const Run_Result r = run({QRLFS_BIN, "absent.ini"}, {.cwd = dir.path()});
  // The file name is passed on because the summary line starts with it too, and the default is
  // m.ini. The ": " before "No such file" adds nothing to the count, as no severity word follows
  // it.
  EXPECT_EQ(r.err, with_summary("absent.ini: error: cannot open the description: No such file or "
                                "directory\n",
                                "absent.ini"));
  EXPECT_EQ(r.status, 1);
}

// Once a crash: a directory reports a huge size, and the whole of it was allocated.
TEST(Report, DirectoryGivenAsDescription) {
  Temp_Dir dir;
  // The name ends like a description's, so only the kind of thing behind it can give it away.
  std::filesystem::create_directory(dir / "maps.ini");
  const Run_Result r = run({QRLFS_BIN, "maps.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.err, with_summary("maps.ini: error: cannot open the description: Is a directory\n",
                                "maps.ini"));
  EXPECT_EQ(r.status, 1);
  // The directory must be all that is left: the refused run may not leave an output file or a
  // temporary one beside it.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"maps.ini"});
}

// One warning must cover everything past the capacity, naming the first section that is not read,
// and the marks before it still convert.
TEST(Report, SectionsBeyondTheCapacity) {
  std::string text = kHead;
  // Numbers 0 to 8161 make 8162 sections, two more than the 8160 a map holds, so the test also
  // shows that the second one too many gets no line of its own. They are in number order, with
  // [GeoMark1] ahead of [GeoMark10], so matching by prefix adds no warning.
  for (int i = 0; i <= 8161; ++i) text += mark(i);
  Temp_Dir dir;
  write_file(dir / "m.ini", text);
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path()});
  // [GeoMark8160] starts after the head and 8160 six-line sections.
  EXPECT_EQ(r.err, with_summary("m.ini:" + std::to_string(4 + 6 * 8160 + 1) +
                                ": warning: [GeoMark8160] and any later mark sections are never "
                                "read: a map holds at most 8160 marks\n"));
  // Too many marks is a warning and not an error, so the run still reports success.
  EXPECT_EQ(r.status, 0);
}

}  // namespace
