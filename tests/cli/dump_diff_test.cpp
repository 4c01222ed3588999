// qrlfs-dump --diff end to end: descriptions and mark files compared, in
// each format, with diff(1)'s exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support.h"

namespace {

// One mark as a description section.
std::string section(int index, const std::string& name, int x, int y, const std::string& tel) {
  // Info is built from the name, so a bad byte in a name lands in two fields.
  return "[GeoMark" + std::to_string(index) + "]\nX=" + std::to_string(x) +
         "\nY=" + std::to_string(y) + "\nName=" + name + "\nInfo=About " + name + "\nTel=" + tel +
         "\n";
}

std::string description(const std::vector<std::string>& sections) {
  std::string text = "[MapInfo]\nMAP_NAME=Town\nB=1\nGeoMark=1\n";
  for (const std::string& s : sections) text += s;
  return crlf(text);
}

// Last season's map, and this season's: a mark added in the middle, one
// moved, one removed, one whose telephone changed.
void write_versions(const Temp_Dir& dir) {
  // Pier, Inn and Church have the same position and texts in both files, which makes three the
  // same, though Church goes from 2 to 3. Bakery, old mark 4, is in this file only.
  write_file(dir / "old.ini",
             description({section(0, "Pier", 0, 0, "0"), section(1, "Inn", 10, 0, "1"),
                          section(2, "Church", 20, 0, "2"), section(3, "Mill", 30, 0, "3"),
                          section(4, "Bakery", 40, 0, "4"), section(5, "School", 50, 0, "5")}));
  // Museum enters at 2 and pushes Church and Mill up by one; Bakery's removal takes that back, so
  // School is mark 5 on both sides. Mill shifts by 3 in X and 4 in Y, so its distance is exactly
  // 5.
  write_file(dir / "new.ini",
             description({section(0, "Pier", 0, 0, "0"), section(1, "Inn", 10, 0, "1"),
                          section(2, "Museum", 25, 5, "9"), section(3, "Church", 20, 0, "2"),
                          section(4, "Mill", 33, 4, "3"), section(5, "School", 50, 0, "55")}));
}

Run_Result diff(const Temp_Dir& dir, std::vector<std::string> args) {
  // args is taken by value, so the program and its option go in front without changing the
  // caller's list.
  args.insert(args.begin(), {QRLFS_DUMP_BIN, "--diff"});
  return run(args, {.cwd = dir.path()});
}

TEST(Dump_Diff, TellsWhatChangedForPeople) {
  Temp_Dir dir;
  write_versions(dir);
  // The new side is converted first, so this run compares a description with a mark file.
  ASSERT_EQ(run({QRLFS_BIN, "-q", "-o", "new.qrl", "new.ini"}, {.cwd = dir.path()}).status, 0);
  const Run_Result r = diff(dir, {"old.ini", "new.qrl"});
  EXPECT_EQ(r.out,
            "old.ini -> new.qrl: 1 added, 1 removed, 1 moved, 1 changed, 3 the same\n"
            "added   mark 2: \"Museum\" at 25,5\n"
            "moved   mark 4 (was 3): \"Mill\" from 30,0 to 33,4, 5 away\n"
            "removed mark 4: \"Bakery\" at 40,0\n"
            "changed mark 5: \"School\" Tel \"5\" -> \"55\"\n"
            "marks 2\u20133 are now 3\u20134\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

TEST(Dump_Diff, TellsWhatChangedForTools) {
  Temp_Dir dir;
  write_versions(dir);
  const Run_Result r = diff(dir, {"--format", "json", "-o", "changes.json", "old.ini", "new.ini"});
  EXPECT_EQ(r.status, 1);
  const auto json = nlohmann::json::parse(read_file(dir / "changes.json"));
  EXPECT_EQ(json["same"], 3);
  // An ASSERT, as the lines below index a const json, where a missing element is undefined
  // behaviour, not null.
  ASSERT_EQ(json["changes"].size(), 4u);
  // Whole objects are compared: key order does not matter, but an extra or missing key fails.
  EXPECT_EQ(json["changes"][0],
            nlohmann::json::parse(R"({"kind": "added", "old": null, "new": 2, "mark": {"x": 25,
              "y": 5, "name": "Museum", "tel": "9", "info": "About Museum"}})"));
  EXPECT_EQ(json["changes"][1],
            nlohmann::json::parse(R"({"kind": "moved", "old": 3, "new": 4, "from": {"x": 30,
              "y": 0}, "to": {"x": 33, "y": 4}, "distance": 5.0})"));
  EXPECT_EQ(json["changes"][2]["kind"], "removed");
  EXPECT_EQ(json["changes"][2]["new"], nullptr);
  EXPECT_EQ(json["changes"][3], nlohmann::json::parse(R"({"kind": "changed", "old": 5, "new": 5,
              "fields": {"tel": {"old": "5", "new": "55"}}})"));
  // Both ranges include their ends: old 2 and 3, Church and Mill, are new 3 and 4. Mill counts
  // here although it also moved.
  EXPECT_EQ(json["shifts"], nlohmann::json::parse(R"([{"old": [2, 3], "new": [3, 4]}])"));
}

// The same marks, whatever holds them: nothing to tell, exit 0.
TEST(Dump_Diff, SameMarksExitZero) {
  Temp_Dir dir;
  write_file(dir / "harbour.ini", read_file(EXAMPLES_DIR "/harbour.ini"));
  ASSERT_EQ(run({QRLFS_BIN, "-q", "harbour.ini"}, {.cwd = dir.path()}).status, 0);
  // std::pair deduces const char* for each name, so both entries have one type although the
  // literals differ in length.
  for (const auto& [old_file, new_file] : {std::pair{"harbour.ini", "harbour.ini.qrl"},
                                           std::pair{"harbour.ini.qrl", "harbour.ini.qrl"}}) {
    const Run_Result r = diff(dir, {old_file, new_file});
    EXPECT_EQ(r.out, std::string(old_file) + " and " + new_file + " hold the same 12 marks\n");
    EXPECT_EQ(r.status, 0);
    const Run_Result json = diff(dir, {"--format=json", old_file, new_file});
    EXPECT_EQ(nlohmann::json::parse(json.out)["changes"].size(), 0u);
    EXPECT_EQ(json.status, 0);
  }
}

// Trouble is exit 2, with the reason, and nothing on standard output.
TEST(Dump_Diff, TroubleExitsTwo) {
  Temp_Dir dir;
  write_versions(dir);
  write_file(dir / "empty.ini", "");
  // Each err is only the start of a message, matched with starts_with, so the system's reason
  // after "cannot open" is not pinned. An empty description is trouble too, not a map without
  // marks.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"old.ini", "absent.qrl"}, "absent.qrl: error: cannot open"},
      {{"empty.ini", "new.ini"}, "empty.ini: error:"},
      {{"old.ini"}, "qrlfs-dump: error: --diff takes two files, OLD and NEW, not 1"},
      {{"--format", "csv", "old.ini", "new.ini"},
       "qrlfs-dump: error: --diff writes text, json or html, not 'csv'"},
      {{"-o", "new.ini", "old.ini", "new.ini"}, "qrlfs-dump: error: the output new.ini is"},
  };
  for (const auto& c : cases) {
    const Run_Result r = diff(dir, c.args);
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2) << c.err;
  }
}

// A text that is not UTF-8 goes into JSON (the json format, the page's data)
// with U+FFFD for its bad bytes: each such text is warned of, on its own
// file; the text listing keeps the bytes and has nothing to warn of.
TEST(Dump_Diff, SaysWhichTextsJsonCannotHold) {
  Temp_Dir dir;
  // E9 opens a three-byte UTF-8 sequence that is never completed, and the FC below cannot occur in
  // UTF-8 at all.
  write_file(dir / "old.ini",
             description({section(0, "Pier", 0, 0, "0"), section(1, "Caf\xE9", 10, 0, "1")}));
  // A \x escape takes every hex digit that follows; this one ends at FC because h is not a hex
  // digit.
  write_file(dir / "new.ini",
             description({section(0, "Pier", 0, 0, "0"), section(1, "M\xFChle", 20, 0, "2")}));
  const std::string old_warning =
      "old.ini: warning: mark 1: Name is not valid UTF-8: written with U+FFFD for the bad bytes\n";
  const std::string new_warning =
      "new.ini: warning: mark 1: Name is not valid UTF-8: written with U+FFFD for the bad bytes\n";
  for (const std::string format : {"json", "html"}) {
    const Run_Result r = diff(dir, {"--format", format, "-o", "d." + format, "old.ini", "new.ini"});
    EXPECT_EQ(r.status, 1) << format;
    // Searched for, not compared whole, as Info holds the same bad byte and is warned of as well.
    EXPECT_NE(r.err.find(old_warning), std::string::npos) << format << "\n" << r.err;
    EXPECT_NE(r.err.find(new_warning), std::string::npos) << format << "\n" << r.err;
  }
  const Run_Result json = diff(dir, {"--format", "json", "old.ini", "new.ini"});
  // EF BF BD is U+FFFD in UTF-8: one bad byte became one replacement character.
  EXPECT_NE(json.out.find("\"name\": \"Caf\xEF\xBF\xBD\""), std::string::npos) << json.out;
  const Run_Result text = diff(dir, {"old.ini", "new.ini"});
  EXPECT_EQ(text.err.find("U+FFFD"), std::string::npos) << text.err;
}

}  // namespace
