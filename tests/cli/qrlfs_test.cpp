// End to end: the qrlfs executable on description files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Ends in a newline so that the tests can put the "Reading" line straight after it and compare
// stdout byte for byte.
const std::string kBanner = "Quarlo FileSystem Convert System v0.1\n";
// Printed on stdout after the "Reading" line when a description is missing or asks for nothing, so
// a failed run still shows the banner first.
const std::string kUsage = "QRLFS Convert System v0.1\nQRLFS <ini>\n";

// GeoMark=1 is a switch, not a count: the command reports three marks here because sections 0 to 2
// are each complete. LongDescriptionPathGetsItsFullOutputName relies on the number of marks for
// its file size of 821 bytes.
const std::string kThreeMarks = crlf(
    "[MapInfo]\nMAP_NAME=Testport\nB=1\nGeoMark=1\n"
    "[GeoMark0]\nX=1\nY=2\nName=Pier\nInfo=Old pier\nTel=111\n"
    "[GeoMark1]\nX=-3\nY=4\nName=Inn\nInfo=Rooms\nTel=222\n"
    "[GeoMark2]\nX=5\nY=-6\nName=Church\nInfo=Bells\nTel=333\n");

// Sets no working directory, so callers pass the full path of a description in their Temp_Dir.
// Tests that need bare file names in the output call run with cwd instead.
Run_Result convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QRLFS_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

TEST(Command, NoArgumentPrintsNothingOnStdoutAndFails) {
  const Run_Result r = convert({});
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
  // Status 2 is for a command line without a description; a description that cannot be converted
  // gives 1, as the next tests show.
  EXPECT_EQ(r.status, 2);
}

TEST(Command, MissingDescriptionPrintsUsageAndCreatesNothing) {
  Temp_Dir dir;
  const std::string path = (dir / "absent.ini").string();
  const Run_Result r = convert({path});
  EXPECT_EQ(r.out, kBanner + "Reading " + path + "\n" + kUsage);
  EXPECT_EQ(r.status, 1);
  // The directory was empty before the run, so even an empty mark file or a leftover temporary one
  // would show here.
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(Command, DescriptionWithoutSwitchesPrintsUsage) {
  Temp_Dir dir;
  // B=1 alone asks for nothing: it needs GeoMark=1 beside it, as in kThreeMarks. B=2 converts
  // without that line, as MapNameLineWithoutNameHoldsOnlyCr shows.
  write_file(dir / "m.ini", crlf("[MapInfo]\nMAP_NAME=X\nB=1\n"));
  const Run_Result r = convert({(dir / "m.ini").string()});
  EXPECT_EQ(r.out, kBanner + "Reading " + (dir / "m.ini").string() + "\n" + kUsage);
  EXPECT_EQ(r.status, 1);
}

TEST(Command, ReportsNameWithItsCrAndTheNumberOfMarks) {
  Temp_Dir dir;
  // The percent signs would be taken as conversions if the path ever reached printf as its format;
  // the expected output holds them unchanged.
  const std::string path = (dir / "map%s%n.ini").string();
  write_file(path, kThreeMarks);
  // The name keeps the CR of its CRLF line, hence "\r\n" after Testport, while the command's own
  // lines end in "\n" alone.
  const std::string head =
      kBanner + "Reading " + path + "\n" + "Map Name=Testport\r\n" + "Number of GeoMark=3\n";
  const Run_Result r = convert({path});
  // Only the start of stdout is compared here; Convert_Fixture checks whole outputs.
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // Further paths are ignored, each with a warning.
  const Run_Result extra = convert({path, "ignored", "too"});
  EXPECT_EQ(extra.out.substr(0, head.size()), head);
  // One warning for each extra argument, in argument order, then a total under the path of the
  // description that was converted. Warnings alone leave the status at 0.
  EXPECT_EQ(extra.err,
            "qrlfs: warning: ignoring the extra argument 'ignored': one description a run; --each "
            "converts them all\n"
            "qrlfs: warning: ignoring the extra argument 'too': one description a run; --each "
            "converts them all\n" +
                path + ": 2 warnings\n");
  EXPECT_EQ(extra.status, 0);
}

TEST(Command, MapNameLineWithoutNameHoldsOnlyCr) {
  Temp_Dir dir;
  // No name and no mark sections: B=2 still converts, and the report counts one mark.
  write_file(dir / "m.ini", crlf("[MapInfo]\nB=2\n"));
  const Run_Result r = convert({(dir / "m.ini").string()});
  const std::string head = kBanner + "Reading " + (dir / "m.ini").string() + "\n" +
                           "Map Name=\r\n" + "Number of GeoMark=1\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.status, 0);
}

TEST(Command, MapNameLineKeepsItsCrAtEveryLength) {
  Temp_Dir dir;
  // {length of MAP_NAME, length shown}: the field holds 255 bytes and the CR.
  for (const auto& [given, shown] : std::vector<std::pair<std::size_t, std::size_t>>{
           {254, 254}, {255, 255}, {256, 255}, {300, 255}}) {
    write_file(dir / "m.ini", crlf("[MapInfo]\nMAP_NAME=" + std::string(given, 'a') + "\nB=2\n"));
    const Run_Result r = convert({(dir / "m.ini").string()});
    EXPECT_NE(r.out.find("\nMap Name=" + std::string(shown, 'a') + "\r\nNumber of GeoMark=1\n"),
              std::string::npos)
        << given << " bytes:\n"
        << r.out;
  }
}

// Converts fixtures/convert/<name>.ini in a temporary directory; stdout, the
// mark file and stderr must equal <name>.out, <name>.qrl and <name>.err (empty
// when there is none) byte for byte.
class Convert_Fixture : public testing::TestWithParam<const char*> {};

TEST_P(Convert_Fixture, MatchesExpectedOutputAndFile) {
  const std::string name = GetParam();
  const std::filesystem::path fixtures = FIXTURES_DIR "/convert";
  // The harbour description is read from the examples directory, so that example is tested too;
  // its expected results still lie with the other fixtures.
  const std::string source =
      name == "harbour" ? EXAMPLES_DIR "/harbour.ini" : (fixtures / (name + ".ini")).string();
  const std::string expected_out = read_file(fixtures / (name + ".out"));
  const auto err_file = fixtures / (name + ".err");
  const std::string expected_err =
      std::filesystem::exists(err_file) ? read_file(err_file) : std::string();
  Temp_Dir dir;
  write_file(dir / (name + ".ini"), read_file(source));

  // Run inside the directory with a bare name, so the paths printed do not depend on where the
  // temporary directory is and the .out files can be compared as they stand.
  const Run_Result first = run({QRLFS_BIN, name + ".ini"}, {.cwd = dir.path()});
  EXPECT_EQ(first.out, expected_out);
  EXPECT_EQ(first.err, expected_err);
  EXPECT_EQ(first.status, 0);
  // The suffix is added to the whole name, not put in place of the extension: one.ini gives
  // one.ini.qrl.
  EXPECT_EQ(read_file(dir / (name + ".ini.qrl")), read_file(fixtures / (name + ".qrl")));

  // A second run replaces the file and says so, before its "Writing to" line.
  const Run_Result second = run({QRLFS_BIN, name + ".ini"}, {.cwd = dir.path()});
  std::string with_delete = expected_out;
  // If the expected output had no "Writing to", find would give npos and insert would throw, which
  // fails the test rather than passing it by accident.
  with_delete.insert(with_delete.find("Writing to"), "Delete old file.\n");
  EXPECT_EQ(second.out, with_delete);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(read_file(dir / (name + ".ini.qrl")), read_file(fixtures / (name + ".qrl")));
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{name + ".ini", name + ".ini.qrl"}));
}

// A new name here needs its .ini, .out and .qrl in the fixtures, and an .err only when the run
// prints to stderr.
INSTANTIATE_TEST_SUITE_P(Maps, Convert_Fixture, testing::Values("one", "three", "harbour"));

TEST(Command, LongDescriptionPathGetsItsFullOutputName) {
  Temp_Dir dir;
  // Deep enough that the path is far longer than any fixed-size name buffer.
  std::filesystem::path deep = dir.path();
  // Six directories of 60 letters and a file name of 204 characters make over 560 in all, while
  // each single name stays below the 255 bytes that common file systems allow.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const auto description = deep / (std::string(200, 'm') + ".ini");
  write_file(description, kThreeMarks);
  const Run_Result r = convert({description.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Writing to " + description.string() + ".qrl\n"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(description.string() + ".qrl"), 821u);
}

// When the mark file cannot be written, the old one stays as it was, no
// temporary file is left, and the run fails with a line on stderr.
TEST(Command_Faults, OutputPathIsADirectory) {
  Temp_Dir dir;
  write_file(dir / "m.ini", kThreeMarks);
  std::filesystem::create_directory(dir / "m.ini.qrl");
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Done!"), std::string::npos);
  // Nothing was deleted, so the run must not say so, though something does stand at the output
  // path.
  EXPECT_EQ(r.out.find("Delete old file."), std::string::npos);
  EXPECT_EQ(r.err, "m.ini.qrl: error: cannot replace the mark file: Is a directory\n");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"m.ini", "m.ini.qrl"}));
  // The new file must not have been moved into the directory instead of replacing it.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "m.ini.qrl"));
}

TEST(Command_Faults, WriteFailingPartWayKeepsTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit to set";
#endif
  Temp_Dir dir;
  write_file(dir / "m.ini", kThreeMarks);
  // The test process writes these 700 bytes without a limit. Only the command gets the 500-byte
  // limit, and its 821-byte mark file runs into it part way.
  const std::string old(700, 'o');
  write_file(dir / "m.ini.qrl", old);
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path(), .file_size_limit = 500});
  EXPECT_EQ(r.status, 1);
  // Both lines come before the write fails, so they are expected even though the old file is still
  // there afterwards.
  EXPECT_NE(r.out.find("Delete old file.\nWriting to m.ini.qrl\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Done!"), std::string::npos);
  EXPECT_EQ(r.err, "m.ini.qrl: error: cannot write the mark file: File too large\n");
  EXPECT_EQ(read_file(dir / "m.ini.qrl"), old);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"m.ini", "m.ini.qrl"}));
}

}  // namespace

// A folder of 50 descriptions, five of them failing in five ways: each is
// converted exactly as a run with that one path converts it, a failure
// leaves its older mark file as it was, and the last line counts and names.
TEST(Each, ConvertsEveryDescriptionAsItsOwnRunWould) {
  Temp_Dir dir;
  std::filesystem::create_directories(dir / "maps");
  std::filesystem::create_directories(dir / "out");
  std::filesystem::create_directories(dir / "alone");
  const std::map<int, std::string> failing{
      {7, "missing"}, {15, "no switch"}, {23, "empty"}, {31, "unreadable"}, {42, "warning"}};
  std::vector<std::string> paths, failed;
  for (int i = 0; i < 50; ++i) {
    const std::string name = "m" + std::to_string(i) + ".ini";
    const std::filesystem::path path = dir / "maps" / name;
    paths.push_back(path.string());
    write_file(dir / "out" / (name + ".qrl"), "older");
    const auto kind = failing.find(i);
    std::string marks;
    for (int k = 0; k <= i % 4; ++k) {
      const std::string n = std::to_string(k);
      marks += "[GeoMark" + n + "]\nX=" + std::to_string(i) + "\nY=" + n + "\nName=Mark " + n +
               "\nInfo=Map " + std::to_string(i) + "\nTel=" + n + "\n";
    }
    if (kind == failing.end()) {
      write_file(path, crlf("[MapInfo]\nMAP_NAME=Map " + std::to_string(i) + "\nB=1\nGeoMark=1\n" +
                            marks));
      continue;
    }
    failed.push_back(path.string());
    if (kind->second == "no switch") write_file(path, crlf("[MapInfo]\nB=1\n" + marks));
    if (kind->second == "empty") write_file(path, "");  // a folder is read for its descriptions
#ifdef _WIN32
    if (kind->second == "unreadable") write_file(path, std::string("\0\1\2 binary", 9));
#else
    if (kind->second == "unreadable") std::filesystem::create_symlink(name, path);  // a loop
#endif
    if (kind->second == "warning")
      write_file(path, crlf("[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=1"));
  }
  std::vector<std::string> argv{QRLFS_BIN, "--each", "--strict", "--output-dir",
                                (dir / "out").string()};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const Run_Result each = run(argv);

  std::string out, err;
  for (const std::string& path : paths) {
    const std::string alone =
        (dir / "alone" / std::filesystem::path(path).filename()).string() + ".qrl";
    write_file(alone, "older");
    const Run_Result one = convert({"--strict", "-o", alone, path});
    out += one.out;
    err += one.err;
    const std::filesystem::path written =
        dir / "out" / (std::filesystem::path(path).filename() += ".qrl");
    if (one.status == 0) {
      EXPECT_EQ(read_file(written), read_file(alone)) << path;
    } else {
      EXPECT_EQ(read_file(written), "older") << path;
    }
  }
  std::string summary = "qrlfs: 45 converted, 5 failed";
  for (std::size_t i = 0; i < failed.size(); ++i)
    summary += (i ? " \"" : ": \"") + failed[i] + "\"";
  // A single run names its own output; the report is the same otherwise.
  EXPECT_EQ(std::regex_replace(each.out, std::regex("Writing to [^\n]*"), "Writing to"),
            std::regex_replace(out, std::regex("Writing to [^\n]*"), "Writing to"));
  EXPECT_EQ(each.err, err + summary + "\n");
  // The map whose first mark is incomplete is said to convert none, not one.
  EXPECT_NE(
      each.err.find("m42.ini:4: warning: [GeoMark0] has no Y, so the marks end there: no mark "
                    "is converted, and the mark file holds one empty mark"),
      std::string::npos);
  EXPECT_EQ(each.status, 1);
  EXPECT_EQ(list_dir(dir / "out").size(), 50u);

  // Without the failures, and without --strict for the one with a warning: all converted.
  std::vector<std::string> good{QRLFS_BIN, "--each", "-q", "--output-dir", (dir / "out").string()};
  for (const std::string& path : paths) {
    if (std::find(failed.begin(), failed.end(), path) == failed.end() || path.ends_with("m42.ini"))
      good.push_back(path);
  }
  const Run_Result all = run(good);
  EXPECT_EQ(all.out, "");
  EXPECT_TRUE(all.err.ends_with("qrlfs: 46 converted, 0 failed\n")) << all.err;
  EXPECT_EQ(all.status, 0);
}

// A folder given to --each: every .ini in it (in any case), in name order,
// nothing else in it and nothing below it; a folder without one fails.
TEST(Qrlfs, EachTakesTheDescriptionsOfAFolder) {
  Temp_Dir dir;
  const std::string example = read_file(EXAMPLES_DIR "/harbour.ini");
  std::filesystem::create_directories(dir / "maps" / "old");
  std::filesystem::create_directories(dir / "empty");
  std::filesystem::create_directories(dir / "out");
  for (const char* name : {"b.ini", "A.INI", "c.ini", "old/d.ini"})
    write_file(dir / "maps" / name, example);
  write_file(dir / "maps" / "notes.txt", "not a map\n");
  const std::string maps = (dir / "maps").string(), empty = (dir / "empty").string();
  const Run_Result r =
      run({QRLFS_BIN, "--each", "-q", "--output-dir", (dir / "out").string(), maps, empty});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, empty +
                       ": error: the folder holds no description (no .ini file)\n"
                       "qrlfs: 3 converted, 1 failed: \"" +
                       empty + "\"\n");
  EXPECT_EQ(list_dir(dir / "out"),
            (std::vector<std::string>{"A.INI.qrl", "b.ini.qrl", "c.ini.qrl"}));
  // Converted in name order, each named with the folder as typed.
  const Run_Result loud = run({QRLFS_BIN, "--each", "--check", maps + "/"});
  EXPECT_EQ(loud.status, 0) << loud.err;
  const std::size_t a = loud.out.find("Reading " + maps + "/A.INI\n"),
                    b = loud.out.find("Reading " + maps + "/b.ini\n"),
                    c = loud.out.find("Reading " + maps + "/c.ini\n");
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << loud.out;
}
