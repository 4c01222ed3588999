// The exports: exact round trips through the description, the formats'
// shapes, and what a format cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "export/csv.h"
#include "export/geo.h"
#include "export/ini.h"
#include "export/json.h"
#include "export/text_fields.h"
#include "ini/generate.h"
#include "io/utf8.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"
#include "reference/oracles.h"
#include "support.h"

namespace {

// For every mark file qrlfs writes, its exported description converts to the same bytes.
TEST(Export_Ini, RoundTripIsExactOnGeneratedDescriptions) {
  Temp_Dir dir;
  std::mt19937 rng(20261216);
  int converted = 0, marks = 0;
  for (int file = 0; file < 3000; ++file) {
    const std::string text = random_description(rng);
    write_file(dir / "d.ini", text);
    const Map map = Map_Load(dir / "d.ini");
    const std::string image = Reference_Mark_Image(map);
    // A description whose reference image is empty gives nothing to compare, so it is passed over;
    // the floor on converted below keeps such skips from emptying the test.
    if (image.empty()) continue;
    ++converted;
    marks += static_cast<int>(map.count());
    Diagnostics messages;
    Export_Warnings warnings{messages, "d.qrl"};
    const std::string ini = exported(Export_Ini, map.marks, {"Map"}, warnings);
    // The map was itself read from a description, so writing it as one again must lose nothing and
    // stay silent.
    EXPECT_EQ(messages.lines(), std::vector<std::string>{});
    write_file(dir / "e.ini", ini);
    // Mark file bytes are compared and not the two texts, because the export may lay a description
    // out differently from the generated one as long as both convert alike.
    ASSERT_EQ(Reference_Mark_Image(Map_Load(dir / "e.ini")), image) << "file " << file << "\n"
                                                                    << text << "\nexported:\n"
                                                                    << ini;
  }
  // The generator must reach the cases that matter, not only maps of one mark.
  EXPECT_GT(converted, 2000);
  // Holds only if the converted maps have more than two marks on average, so that separators and
  // the end of the list are exercised too.
  EXPECT_GT(marks, converted * 2);
}

// The largest map through the real commands: qrlfs, then each way back to
// text (a description, and a spreadsheet through qrlfs-import), then qrlfs
// again, gives the same file byte for byte. Its texts are UTF-8, as the
// import takes nothing else (the generated descriptions above cover the rest).
TEST(Export_Ini, LargestMapRoundTripsThroughTheCommands) {
  std::mt19937 rng(8160);
  // GeoMark=1 stays as it is although MAX_GEOMARK marks follow; the size check on first.qrl shows
  // that every one of them is converted.
  std::string text = "[MapInfo]\nMAP_NAME=Largest\nB=1\nGeoMark=1\n";
  for (std::size_t i = 0; i < MAX_GEOMARK; ++i) {
    std::string mark;
    // A mark that is not valid UTF-8 is drawn again for the same index i. The generator has moved
    // on by then, so the next try differs and the marks stay numbered without a gap.
    do mark = random_mark(rng, i);
    while (!Utf8_Valid(mark));
    text += mark + "\r\n";
  }
  Temp_Dir dir;
  write_file(dir / "map.ini", text);
  const Run_Options in_dir{.cwd = dir.path()};
  ASSERT_EQ(run({QRLFS_BIN, "-q", "map.ini", "-o", "first.qrl"}, in_dir).status, 0);
  // Without this check, a map cut short on the first conversion would still agree with itself on
  // each later round, and the comparisons below would prove nothing about the largest size.
  ASSERT_EQ(std::filesystem::file_size(dir / "first.qrl"), QRLFS_File_Size(MAX_GEOMARK));

  const Run_Result ini =
      run({QRLFS_DUMP_BIN, "--format", "ini", "first.qrl", "-o", "back.ini"}, in_dir);
  ASSERT_EQ(ini.status, 0) << ini.err;
  EXPECT_EQ(ini.err, "");
  ASSERT_EQ(run({QRLFS_BIN, "-q", "back.ini", "-o", "second.qrl"}, in_dir).status, 0);
  EXPECT_EQ(read_file(dir / "second.qrl"), read_file(dir / "first.qrl"));

  const Run_Result csv =
      run({QRLFS_DUMP_BIN, "--format=csv", "first.qrl", "-o", "marks.csv"}, in_dir);
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The import only produces a description, so the spreadsheet path needs one more run of qrlfs
  // before its bytes can be compared with first.qrl.
  const Run_Result imported = run({QRLFS_IMPORT_BIN, "marks.csv", "-o", "imported.ini"}, in_dir);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  ASSERT_EQ(run({QRLFS_BIN, "-q", "imported.ini", "-o", "third.qrl"}, in_dir).status, 0);
  EXPECT_EQ(read_file(dir / "third.qrl"), read_file(dir / "first.qrl"));
}

// Copies up to the full width of each field, so a text as long as the field leaves no NUL, which
// the warning tests rely on. Shorter texts are ended by the zeros of m{}. The lengths come from
// the views, so a NUL inside a text is copied along with what follows it.
Test_Mark mark(std::int32_t x, std::int32_t y, std::string_view name, std::string_view tel,
               std::string_view info) {
  Test_Mark m{};
  m.X = x;
  m.Y = y;
  std::memcpy(m.Name.data(), name.data(), std::min(name.size(), m.Name.size()));
  std::memcpy(m.Tel.data(), tel.data(), std::min(tel.size(), m.Tel.size()));
  std::memcpy(m.Info.data(), info.data(), std::min(info.size(), m.Info.size()));
  return m;
}

// A mark file holding these marks, as another program might have written it.
std::string mark_file(const std::vector<Test_Mark>& marks) {
  // The coordinates of all marks stand together behind the head, and only then come the texts,
  // mark by mark as Name, Tel, Info at full field width. Hence the two passes over marks.
  std::vector<Mark_Coord> coords;
  for (const Test_Mark& m : marks) coords.push_back({m.X, m.Y});
  const auto head = QRLFS_Head_And_Coords(coords);
  std::string bytes(head.begin(), head.end());
  for (const Test_Mark& m : marks) {
    bytes.append(m.Name.data(), m.Name.size());
    bytes.append(m.Tel.data(), m.Tel.size());
    bytes.append(m.Info.data(), m.Info.size());
  }
  return bytes;
}

// What a description cannot hold: one warning each, and a description that
// still converts, keeping every mark.
TEST(Export_Ini, WarnsAboutWhatADescriptionCannotHold) {
  // Each mark has one thing wrong, so each warning can be traced to its mark. The explicit length
  // 14 keeps the NUL inside the Info of mark 2: 5 bytes of text, the NUL, and the 8 bytes reported
  // as lost. The 32 letters of mark 4 fill Name to its last byte.
  std::vector<Test_Mark> marks{
      mark(1, 2, "Pier\r\nEnd", "111", "Old pier"),
      mark(3, 4, "Inn", "", "Rooms"),
      mark(5, 6, "Church", "333", std::string("Bells\0old tail", 14)),
      mark(850206, 7, "Mill", "444", "Flour"),
      mark(8, 9, std::string(32, 'N'), "555", "Long"),
  };
  Temp_Dir dir;
  write_file(dir / "other.qrl", mark_file(marks));
  write_file(dir / "empty.qrl", mark_file({}));
  const Run_Options in_dir{.cwd = dir.path()};
  const Run_Result r = run({QRLFS_DUMP_BIN, "--format", "ini", "other.qrl", "-o", "o.ini"}, in_dir);
  EXPECT_EQ(r.status, 0);
  // The order is part of what is expected: the unterminated Name of mark 4 is told ahead of the
  // rest, which follow by index from 0 to 3. Without --strict these losses leave the exit status
  // at 0.
  EXPECT_EQ(r.err,
            "other.qrl: warning: mark 4: Name fills its 32 bytes without the NUL that ends it: "
            "read as its first 31, as the device reads it\n"
            "other.qrl: warning: mark 0: Name holds a line break, which a description cannot "
            "hold: written as a blank\n"
            "other.qrl: warning: mark 1: Tel is empty, which would end the marks there: written "
            "as one blank\n"
            "other.qrl: warning: mark 2: Info has 8 bytes after the end of its text, which are "
            "lost\n"
            "other.qrl: warning: mark 3: X is 850206, which a description cannot hold (it stands "
            "for \"no value\"): written as 850207\n"
            "other.qrl: 5 warnings\n");
  const Run_Result back = run({QRLFS_BIN, "o.ini"}, in_dir);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.err, "");
  // A count of 5 shows that the blank written for the empty Tel of mark 1 did its work; left
  // empty, it would have ended the marks there.
  EXPECT_NE(back.out.find("Number of GeoMark=5\n"), std::string::npos);

  const Run_Result none =
      run({QRLFS_DUMP_BIN, "--format", "ini", "empty.qrl", "-o", "e.ini"}, in_dir);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err,
            "empty.qrl: warning: the file holds no marks; its description converts to "
            "one empty mark\n"
            "empty.qrl: 1 warning\n");
  const Run_Result empty_back = run({QRLFS_BIN, "e.ini"}, in_dir);
  EXPECT_EQ(empty_back.status, 0);
  // Only errors are ruled out here; unlike the run above, this one may warn about the empty mark
  // it converts.
  EXPECT_EQ(empty_back.err.find("error"), std::string::npos);

  // With --strict a loss fails the run and writes nothing.
  const Run_Result strict =
      run({QRLFS_DUMP_BIN, "--strict", "--format", "ini", "other.qrl", "-o", "s.ini"}, in_dir);
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("other.qrl: error: 5 warnings and --strict: nothing written\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "s.ini"));
  // Any warning counts, the command's own included, as in qrlfs.
  write_file(dir / "clean.qrl", mark_file({mark(1, 2, "a", "b", "c")}));
  // clean.qrl loses nothing in the export, so the one warning counted is that about the extra
  // argument. None of the five losses of other.qrl show up, as that file is ignored.
  const Run_Result extra =
      run({QRLFS_DUMP_BIN, "--strict", "--format", "csv", "clean.qrl", "other.qrl", "-o", "s.csv"},
          in_dir);
  EXPECT_EQ(extra.status, 1);
  EXPECT_EQ(extra.err,
            "qrlfs-dump: warning: ignoring the extra argument 'other.qrl': one mark file a run\n"
            "clean.qrl: 1 warning\n"
            "clean.qrl: error: 1 warning and --strict: nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "s.csv"));
}

TEST(Export_Ini, OneMarkWithEmptyTextsStaysExact) {
  Diagnostics messages;
  Export_Warnings warnings{messages, "m.qrl"};
  // A sole mark with an empty Tel is written as it stands, without the blank and the warning that
  // mark 1 of the five got above.
  const std::string text = exported(Export_Ini, marks_of({mark(-5, 6, "", "", "")}), {}, warnings);
  EXPECT_EQ(messages.count(Severity::warning), 0u);
  EXPECT_EQ(text,
            "[MapInfo]\r\nMAP_NAME=\r\nB=1\r\nGeoMark=1\r\n\r\n[GeoMark0]\r\nX=-5\r\nY=6\r\n"
            "Name=\r\nInfo=\r\nTel=\r\n");
}

// A field read in one pass gives the text the device reads (Mark_Field_Text),
// tells every line break in it, and warns of the bytes after its NUL
// exactly when one is set, whatever the field holds.
TEST(Export_Field, OnePassGivesTheTextItsLineBreaksAndTheLostBytes) {
  // The NUL is appended as a character because a string built from a plain literal would stop at
  // it. That makes 8 bytes to draw from.
  const std::string bytes = std::string("ab\r\n\t x") + '\0';
  std::mt19937 rng(20270103);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 1 to 40, and a byte is NUL about once in 24 draws (1/3 times 1/8), so
    // fields with no NUL, with one at the start and with several all turn up.
    std::vector<char> field(1 + rng() % 40);
    for (char& c : field) c = rng() % 3 == 0 ? bytes[rng() % bytes.size()] : 'y';
    Diagnostics messages;
    Export_Warnings warnings{messages, "m.qrl"};
    const Export_Field_Text line = Export_Field_Line(field, 0, "Name", warnings);
    const std::string_view text = Mark_Field_Text(field);
    ASSERT_EQ(line.text, text);
    ASSERT_EQ(line.line_break, text.find_first_of("\r\n") != std::string_view::npos);
    // The search starts behind the NUL that ends the text, and the min keeps that start from
    // passing the end of the field. For "ab", NUL, "x" the text has 2 bytes, the search starts at
    // 3 and finds the x, so one warning is due; with a NUL in place of the x none is.
    const bool lost = std::any_of(
        field.begin() + static_cast<std::ptrdiff_t>(std::min(text.size() + 1, field.size())),
        field.end(), [](char c) { return c != 0; });
    // However many bytes are lost, a field gives one warning, not one for each byte.
    ASSERT_EQ(messages.count(Severity::warning), lost ? 1U : 0U);
  }
}

TEST(Export_Csv, QuotesOnlyWhatNeedsIt) {
  Diagnostics messages;
  Export_Warnings warnings{messages, "m.qrl"};
  // The coordinates of the first mark are the two ends of the 32-bit range. Its texts each need
  // quotes for another reason: a comma, a quote (which is also doubled) and a line break, kept as
  // it is inside the quotes. The semicolon and the non-ASCII letter of the second mark need none.
  const std::string text =
      exported(Export_Csv,
               marks_of({mark(-2147483648, 2147483647, "Pier, north", "+44 \"1\"", "Line\r\nbreak"),
                         mark(0, -1, "Caf\xC3\xA9", "1;2", "plain")}),
               {}, warnings);
  EXPECT_EQ(messages.count(Severity::warning), 0u);
  EXPECT_EQ(text,
            "X,Y,Name,Tel,Info\r\n"
            "-2147483648,2147483647,\"Pier, north\",\"+44 \"\"1\"\"\",\"Line\r\nbreak\"\r\n"
            "0,-1,Caf\xC3\xA9,1;2,plain\r\n");
}

TEST(Export_Json, ParsesAndReplacesBadUtf8) {
  Temp_Dir dir;
  // The lone FF byte can never occur in UTF-8, while the second mark has a valid two-byte letter,
  // which must cause no warning. The Tel of the first mark gathers what JSON has to escape:
  // quotes, a backslash and a control character.
  write_file(dir / "m.qrl", mark_file({mark(1, -2, "Bad \xFF byte", "\"q\" \\ \x01", "<i>"),
                                       mark(3, 4, "Caf\xC3\xA9", "t", "i")}));
  const Run_Result r =
      run({QRLFS_DUMP_BIN, "--format", "json", "m.qrl", "-o", "m.json"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "m.qrl: warning: mark 0: Name is not valid UTF-8: written with U+FFFD for the "
            "bad bytes\n"
            "m.qrl: 1 warning\n");
  const std::string json = read_file(dir / "m.json");
  // EF BF BD is U+FFFD in UTF-8: one bad byte becomes one replacement, and the text around it
  // stays.
  EXPECT_NE(json.find("\"name\": \"Bad \xEF\xBF\xBD byte\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"tel\": \"\\\"q\\\" \\\\ \\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\n  \"marks\": [\n    {\n      \"index\": 0,\n      \"x\": 1,\n      "
                      "\"y\": -2,"),
            std::string::npos)
      << json;
  // A parser independent of the exporter has the last word on the syntax: json.tool exits with a
  // failure on malformed input. The path is given in full because this run sets no working
  // directory.
  const Run_Result parsed =
      run({"/usr/bin/env", "python3", "-m", "json.tool", (dir / "m.json").string()});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
}

// The degrees of the geographic exports read as printf's "%.7f" of the same
// point, on marks spread over a picture that spans much of the world.
TEST(Export_Geo, DegreesAreThoseOfPrintf) {
  std::mt19937 random(7);
  // At 200 units a degree of longitude and 400 a degree of latitude, as placed below, 30000 units
  // are 150 and 75 degrees, so every mark falls on a real place and both signs occur.
  std::uniform_int_distribution<std::int32_t> coordinate(-30000, 30000);
  Marks marks;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(marks.push_back({coordinate(random), coordinate(random)}, Mark_Text{}));
  }
  Export_Options options;
  // The factor for latitude is negative because Y grows downwards in a picture while latitude
  // grows to the north.
  options.placement = Place_Affine_Placement(Place_Plane::degrees, {200, 0, 0, 0, -400, 0});
  Diagnostics messages;
  Export_Warnings warnings{messages, "m.qrl"};
  const std::string geojson = exported(Export_Geojson, marks, options, warnings);
  const std::string gpx = exported(Export_Gpx, marks, options, warnings);
  for (std::size_t i = 0; i < marks.count(); ++i) {
    // The expected point comes from the same placement the exports use, so what is compared is how
    // the numbers are written, not whether the placement is right.
    const auto at = Place_Geo(*options.placement, {static_cast<double>(marks.coords()[i].X),
                                                   static_cast<double>(marks.coords()[i].Y)});
    ASSERT_TRUE(at);
    std::array<char, 64> lat{}, lon{};
    std::snprintf(lat.data(), lat.size(), "%.7f", at->lat);
    std::snprintf(lon.data(), lon.size(), "%.7f", at->lon);
    // GeoJSON puts longitude first, the GPX attributes below latitude first. The brackets and
    // quotes belong to the searched text, so that 1.5000000 cannot be found inside 11.5000000.
    const std::string point = "[" + std::string(lon.data()) + ", " + std::string(lat.data()) + "]";
    EXPECT_NE(geojson.find(point), std::string::npos) << point;
    const std::string waypoint =
        "lat=\"" + std::string(lat.data()) + "\" lon=\"" + std::string(lon.data()) + "\"";
    EXPECT_NE(gpx.find(waypoint), std::string::npos) << waypoint;
  }
  EXPECT_EQ(messages.count(Severity::warning), 0U);
}

}  // namespace

namespace {

// The one blank a description holds for an empty Tel or Info is no text on
// the way back: a GPX waypoint without phone and desc, GeoJSON's empty texts.
TEST(Export_Geo, ThePlaceholderBlankIsNoText) {
  // The second mark has real texts and serves as the contrast: dropping the blank must not drop
  // those.
  const Marks marks =
      marks_of({mark(1, 2, "Bench", " ", " "), mark(3, 4, "Inn", "+49 1", "Rooms")});
  Export_Options options;
  options.placement = Place_Affine_Placement(Place_Plane::degrees, {200, 0, 0, 0, -400, 0});
  Diagnostics messages;
  Export_Warnings warnings{messages, "m.qrl"};
  // In the GPX, name is followed directly by extensions, which leaves no room for a desc, and the
  // extensions hold the index alone. GeoJSON keeps its keys and gives them empty strings instead.
  const std::string gpx = exported(Export_Gpx, marks, options, warnings);
  const std::string geojson = exported(Export_Geojson, marks, options, warnings);
  EXPECT_NE(gpx.find("<name>Bench</name>\n    <extensions><qrlfs:index>0</qrlfs:index>"
                     "</extensions>\n"),
            std::string::npos)
      << gpx;
  EXPECT_NE(gpx.find("<desc>Rooms</desc>\n    <extensions><qrlfs:index>1</qrlfs:index>"
                     "<qrlfs:phone>+49 1</qrlfs:phone></extensions>"),
            std::string::npos)
      << gpx;
  EXPECT_NE(geojson.find("\"name\": \"Bench\", \"tel\": \"\", \"info\": \"\""), std::string::npos)
      << geojson;
  EXPECT_NE(geojson.find("\"tel\": \"+49 1\", \"info\": \"Rooms\""), std::string::npos) << geojson;
}

}  // namespace
