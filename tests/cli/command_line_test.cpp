// The command lines of qrlfs and qrlfs-dump: a table of argument lines, each
// run in a fresh directory, with the standard output, standard error (a
// pattern), exit status and files it must leave.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support.h"

namespace {

// FIXTURES_DIR must be a string literal, since it is joined to "/convert" by literal
// concatenation. three.ini and three.qrl belong together: the test body compares what qrlfs makes
// of the first with the bytes of the second, so a change to one needs the matching change to the
// other.
const std::filesystem::path kFixtures = FIXTURES_DIR "/convert";

// The files a case starts with: three.ini (clean), cut.ini (one warning),
// bad.ini (no switches), three.ini.qrl (an older mark file) and three.qrl (a
// mark file to dump).
void prepare(const Temp_Dir& dir) {
  write_file(dir / "three.ini", read_file(kFixtures / "three.ini"));
  write_file(dir / "cut.ini", crlf("[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\nName=" +
                                   std::string(40, 'n') + "\nInfo=i\nTel=t\n"));
  // Without a B entry in [MapInfo] the conversion fails outright, which gives the table a failure
  // with status 1 as against a mere warning.
  write_file(dir / "bad.ini", crlf("[MapInfo]\nMAP_NAME=No switches\n"));
  // This stands at the default output path of three.ini. It makes a plain run print "Delete old
  // file.", and lets a row prove that a refused run left the earlier file untouched.
  write_file(dir / "three.ini.qrl", "older mark file");
  // The input of the qrlfs-dump rows has the same bytes that a conversion of three.ini is expected
  // to give.
  write_file(dir / "three.qrl", read_file(kFixtures / "three.qrl"));
}

// Must equal what prepare writes to three.ini.qrl, since a row that lists this value claims that
// the file survived the run.
const std::string kOld = "older mark file";
// The angle brackets mark a placeholder: the test body compares it by value and then reads the
// real bytes from the fixture, so it must not equal any literal content a row expects.
const std::string kNew = "<three.qrl>";  // stands for the fixture's bytes
// Works as kNew does, but the body compares the file with three.log from the dump fixtures, not
// the convert ones.
const std::string kListing = "<three.log>";
// Plain text, not a pattern: it goes through escaped before it is matched. The line ends are mixed
// on purpose of the match, CR LF after the map name and a bare LF elsewhere, and both must stay as
// they are.
const std::string kReport =
    "Quarlo FileSystem Convert System v0.1\nReading three.ini\nMap Name=Three Marks\r\n"
    "Number of GeoMark=3\n";

// An aggregate filled by position, so a new field belongs at the end, where existing rows may
// leave it out. A row with an empty files map still gets the check for hidden files.
struct Line_Case {
  // Also the source of the test's name through test_name, so two rows must not have texts that
  // reduce to the same name.
  const char* what;
  std::vector<std::string> argv;  // argv[0] is "qrlfs" or "qrlfs-dump"
  std::string out;                // a regular expression, matched whole
  std::string err;                // a regular expression, matched whole
  // The rows hold to one scheme: 0 for success, warnings included; 1 when the work itself fails or
  // --strict refuses it; 2 when the command line is wrong.
  int status;
  std::map<std::string, std::optional<std::string>> files;  // nullopt: must not exist
  // Left empty by most rows. With /dev/full here, writes fail for lack of space, and the captured
  // output is expected to be empty.
  std::string stdout_file;  // standard output goes to this path instead
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Line_Case. Without it a failing row would be shown as a dump of the struct's raw bytes.
void PrintTo(const Line_Case& c, std::ostream* os) {
  *os << c.what;
}

// Puts a backslash before each character that has a meaning in a regular expression, so that
// literal text matches itself: "v0.1" becomes "v0\.1". In the replacement, $& stands for the
// matched character and the backslash before it is literal. Text that is already a pattern must
// not pass through here, or its operators would be matched as plain characters.
std::string escaped(std::string text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// In this regex grammar [^]* matches any run of characters, newlines included, where a dot would
// stop at the line's end. The named options must therefore appear in this order, but whatever
// stands between them may change freely.
const std::string kHelp =
    "usage: qrlfs \\[OPTIONS\\] <ini>\n[^]*--output FILE[^]*--check[^]*"
    "--strict[^]*--quiet[^]*Exit status:[^]*";
const std::string kDumpHelp =
    "usage: qrlfs-dump \\[OPTIONS\\] <file\\.qrl>\n[^]*--format NAME"
    "[^]*--output FILE[^]*";
// Ends just before the output path, so a row appends its own path as a pattern. The "Delete old
// file." line fits rows whose output already exists; the rows writing a new out.qrl build on
// kReport alone.
const std::string kConverted = escaped(kReport + "Delete old file.\n") + "Writing to ";
// Covers both lines a single warning produces: the message with its file and line, then the count
// for the file. The wording after "40 bytes" is left open up to the end of the line.
const std::string kWarning =
    "cut\\.ini:7: warning: Name in \\[GeoMark0\\] is 40 bytes[^\n]*\ncut\\.ini: 1 warning\n";

// Built before main, fixtures included, and in order after the strings above that it uses. The
// first row takes the tail of three.out from "Writing to" on, so that fixture must contain those
// words: otherwise substr throws before any test runs. Rows with status 2 expect an empty standard
// output and, where they name files, untouched ones. In the row with a full standard output the
// status is 1 although the new mark file is in place.
const Line_Case kCases[] = {
    {"no options: unchanged",
     {"qrlfs", "three.ini"},
     escaped(kReport + "Delete old file.\n" +
             read_file(kFixtures / "three.out")
                 .substr(read_file(kFixtures / "three.out").find("Writing to"))),
     "",
     0,
     {{"three.ini.qrl", kNew}}},
    {"--help", {"qrlfs", "--help"}, kHelp, "", 0, {{"three.ini.qrl", kOld}}},
    {"-h after a path", {"qrlfs", "three.ini", "-h"}, kHelp, "", 0, {{"three.ini.qrl", kOld}}},
    {"--version", {"qrlfs", "--version"}, "qrlfs [0-9]+\\.[0-9]+\\.[0-9]+\n", "", 0, {}},
    {"-V", {"qrlfs", "-V"}, "qrlfs [0-9]+\\.[0-9]+\\.[0-9]+\n", "", 0, {}},
    {"-o after the path",
     {"qrlfs", "three.ini", "-o", "out.qrl"},
     escaped(kReport) + "Writing to out\\.qrl\n[^]*Done!\n[^]*",
     "",
     0,
     {{"out.qrl", kNew}, {"three.ini.qrl", kOld}}},
    {"--output before the path",
     {"qrlfs", "--output", "out.qrl", "three.ini"},
     escaped(kReport) + "Writing to out\\.qrl\n[^]*",
     "",
     0,
     {{"out.qrl", kNew}}},
    {"--output=FILE replacing a file",
     {"qrlfs", "--output=three.ini.qrl", "three.ini"},
     kConverted + "three\\.ini\\.qrl\n[^]*",
     "",
     0,
     {{"three.ini.qrl", kNew}}},
    {"--check writes nothing",
     {"qrlfs", "--check", "three.ini"},
     escaped(kReport),
     "",
     0,
     {{"three.ini.qrl", kOld}}},
    {"--check with a warning",
     {"qrlfs", "cut.ini", "--check"},
     "[^]*Number of GeoMark=1\n",
     kWarning,
     0,
     {{"cut.ini.qrl", std::nullopt}}},
    {"--check without switches",
     {"qrlfs", "--check", "bad.ini"},
     "[^]*QRLFS Convert System v0\\.1\nQRLFS <ini>\n",
     "bad\\.ini: error: \\[MapInfo\\] has no B[^]*",
     1,
     {{"bad.ini.qrl", std::nullopt}}},
    {"--strict with a warning",
     {"qrlfs", "--strict", "cut.ini", "-o", "three.ini.qrl"},
     "[^]*Number of GeoMark=1\n",
     kWarning + "cut\\.ini: error: 1 warning and --strict: no mark file written\n",
     1,
     {{"three.ini.qrl", kOld}}},
    {"--strict on a clean description",
     {"qrlfs", "--strict", "three.ini"},
     kConverted + "three\\.ini\\.qrl\n[^]*",
     "",
     0,
     {{"three.ini.qrl", kNew}}},
    {"--strict --check",
     {"qrlfs", "--strict", "--check", "cut.ini"},
     "[^]*",
     kWarning + ".*\n",
     1,
     {{"cut.ini.qrl", std::nullopt}}},
    {"-q", {"qrlfs", "-q", "three.ini"}, "", "", 0, {{"three.ini.qrl", kNew}}},
    {"--quiet keeps messages",
     {"qrlfs", "cut.ini", "--quiet"},
     "",
     kWarning,
     0,
     {{"cut.ini.qrl", "<any>"}}},
    {"unknown long option",
     {"qrlfs", "three.ini", "--bogus=1"},
     "",
     "qrlfs: error: unknown option '--bogus'; see 'qrlfs --help'\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"unknown short option",
     {"qrlfs", "-x", "three.ini"},
     "",
     "qrlfs: error: unknown option '-x'; see 'qrlfs --help'\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"-o without its file",
     {"qrlfs", "three.ini", "-o"},
     "",
     "qrlfs: error: option '-o' needs an argument; see 'qrlfs --help'\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"no description", {"qrlfs", "--strict"}, "", "usage: qrlfs \\[OPTIONS\\] <ini>.*\n", 2, {}},
    {"-- ends the options",
     {"qrlfs", "--", "-odd.ini"},
     "[^]*QRLFS <ini>\n",
     "-odd\\.ini: error: cannot open the description[^]*",
     1,
     {}},
    {"extra paths are warned about",
     {"qrlfs", "three.ini", "cut.ini"},
     kConverted + "[^]*",
     "qrlfs: warning: ignoring the extra argument 'cut\\.ini': one description a run; --each "
     "converts them all\nthree\\.ini: 1 warning\n",
     0,
     {{"three.ini.qrl", kNew}, {"cut.ini.qrl", std::nullopt}}},
    {"--each goes on after a failure and names it",
     {"qrlfs", "--each", "--strict", "bad.ini", "cut.ini", "three.ini"},
     "[^]*" + kConverted + "[^]*",
     "bad\\.ini: error: [^]*cut\\.ini: 1 warning\n[^\n]*no mark file written\n"
     "qrlfs: 1 converted, 2 failed: \"bad\\.ini\" \"cut\\.ini\"\n",
     1,
     {{"three.ini.qrl", kNew}, {"cut.ini.qrl", std::nullopt}, {"bad.ini.qrl", std::nullopt}}},
    {"--each --check writes nothing",
     {"qrlfs", "--each", "--check", "-q", "three.ini", "cut.ini"},
     "",
     kWarning + "qrlfs: 2 checked, 0 failed\n",
     0,
     {{"three.ini.qrl", kOld}, {"cut.ini.qrl", std::nullopt}}},
    {"--output for several descriptions",
     {"qrlfs", "--each", "-o", "x.qrl", "three.ini", "cut.ini"},
     "",
     "qrlfs: error: --output names one mark file, not one for each of 2 descriptions; "
     "--output-dir DIR takes them all\n",
     2,
     {{"x.qrl", std::nullopt}, {"three.ini.qrl", kOld}}},
    {"--output with --output-dir",
     {"qrlfs", "-o", "x.qrl", "--output-dir", ".", "three.ini"},
     "",
     "qrlfs: error: --output and --output-dir exclude each other\n",
     2,
     {{"x.qrl", std::nullopt}, {"three.ini.qrl", kOld}}},
    {"--output-dir that is no directory",
     {"qrlfs", "--each", "--output-dir", "three.qrl", "three.ini"},
     "",
     "qrlfs: error: --output-dir three\\.qrl is no directory\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"output is the description",
     {"qrlfs", "three.ini", "-o", "./three.ini"},
     "",
     "qrlfs: error: the output \\./three\\.ini is the description itself\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"standard output full",
     {"qrlfs", "three.ini"},
     "",
     "qrlfs: error: cannot write to standard output: No space left on device\n",
     1,
     {{"three.ini.qrl", kNew}},
     "/dev/full"},

    {"dump --help", {"qrlfs-dump", "--help"}, kDumpHelp, "", 0, {{"output.log", std::nullopt}}},
    {"dump a map picture that is none",
     {"qrlfs-dump", "--format", "html", "--background", "three.ini", "-o", "map.html", "three.qrl"},
     "",
     "three\\.ini: error: the map picture is no PNG or JPEG file\nthree\\.qrl: 1 error\n",
     1,
     {{"map.html", std::nullopt}}},
    {"dump a missing map picture",
     {"qrlfs-dump", "--format", "html", "--background", "none.png", "-o", "map.html", "three.qrl"},
     "",
     "none\\.png: error: cannot open the map picture: No such file or directory\nthree\\.qrl: 1 error\n",
     1,
     {{"map.html", std::nullopt}}},
    {"dump a map picture to a csv file",
     {"qrlfs-dump", "--format", "csv", "--background", "three.qrl", "-o", "m.csv", "three.qrl"},
     "",
     "qrlfs-dump: error: --background is for --format html\n",
     2,
     {{"m.csv", std::nullopt}}},
    {"dump a map picture at one number",
     {"qrlfs-dump", "--format", "html", "--background", "p.png", "--background-at", "3",
      "three.qrl"},
     "",
     "qrlfs-dump: error: --background-at takes X,Y \\(two numbers\\), not '3'\n",
     2,
     {}},
    {"dump a map picture's scale with a decimal comma",
     {"qrlfs-dump", "--format", "html", "--background", "p.png", "--background-scale", "0,5",
      "three.qrl"},
     "",
     "qrlfs-dump: error: --background-scale takes a number above 0, not '0,5': write a decimal "
     "point, 0\\.5\n",
     2,
     {}},
    {"dump -V", {"qrlfs-dump", "-V"}, "qrlfs-dump [0-9.]+\n", "", 0, {}},
    {"dump to output.log",
     {"qrlfs-dump", "three.qrl"},
     "Read Size 3\n",
     "",
     0,
     {{"output.log", kListing}}},
    {"dump --format log -o FILE",
     {"qrlfs-dump", "--format", "log", "-o", "list.txt", "three.qrl"},
     "Read Size 3\n",
     "",
     0,
     {{"list.txt", kListing}, {"output.log", std::nullopt}}},
    {"dump -o - to standard output",
     {"qrlfs-dump", "three.qrl", "-o", "-"},
     escaped(read_file(FIXTURES_DIR "/dump/three.log")),
     "",
     0,
     {{"output.log", std::nullopt}}},
    {"dump unknown format",
     {"qrlfs-dump", "--format=xml", "three.qrl"},
     "",
     "qrlfs-dump: error: unknown format 'xml'; see 'qrlfs-dump --help'\n",
     2,
     {{"output.log", std::nullopt}}},
    {"dump unknown option",
     {"qrlfs-dump", "--bogus", "three.qrl"},
     "",
     "qrlfs-dump: error: unknown option '--bogus'; see 'qrlfs-dump --help'\n",
     2,
     {{"output.log", std::nullopt}}},
    {"dump without a file", {"qrlfs-dump"}, "", "usage: qrlfs-dump .*\n", 2, {}},
    {"long option without its argument",
     {"qrlfs-dump", "three.qrl", "--format"},
     "",
     "qrlfs-dump: error: option '--format' needs an argument; see 'qrlfs-dump --help'\n",
     2,
     {{"output.log", std::nullopt}}},
    {"short option without its argument",
     {"qrlfs", "three.ini", "-o"},
     "",
     "qrlfs: error: option '-o' needs an argument; see 'qrlfs --help'\n",
     2,
     {{"three.ini.qrl", kOld}}},
    {"empty format",
     {"qrlfs-dump", "--format=", "three.qrl"},
     "",
     "qrlfs-dump: error: --format is empty; see 'qrlfs-dump --help' for the formats\n",
     2,
     {{"output.log", std::nullopt}}},
    {"dump output is the mark file",
     {"qrlfs-dump", "--format", "ini", "-o", "./three.qrl", "three.qrl"},
     "",
     "qrlfs-dump: error: the output \\./three\\.qrl is the mark file itself\n",
     2,
     {{"three.qrl", kNew}}},
    {"dump standard output full",
     {"qrlfs-dump", "-o", "-", "three.qrl"},
     "",
     "qrlfs-dump: error: cannot write to standard output: No space left on device\n",
     1,
     {},
     "/dev/full"},
};

class Command_Line : public testing::TestWithParam<Line_Case> {};

// Runs one row from start to end: a fresh directory is filled by prepare, the row's program runs
// inside it, and the output, the error text, the status and the files are checked in turn. The
// checks are EXPECTs, so one failing row reports all its differences at once.
TEST_P(Command_Line, OutputStatusAndFiles) {
  const Line_Case& c = GetParam();
  Temp_Dir dir;
  prepare(dir);
  std::vector<std::string> argv = c.argv;
  // Any first word but "qrlfs" selects the dump program, so rows for a third program need a branch
  // of their own here.
  argv[0] = argv[0] == "qrlfs" ? QRLFS_BIN : QRLFS_DUMP_BIN;
  // Running inside the directory lets rows use bare names, which then come back in messages as
  // "three.ini" and not as a temporary path.
  const Run_Result r = run(argv, {.cwd = dir.path(), .stdout_file = c.stdout_file});
  // regex_match needs the whole text to fit, so an empty pattern demands empty output and a row
  // that allows more must say so with [^]*.
  EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << "stdout:\n" << r.out;
  EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << "stderr:\n" << r.err;
  EXPECT_EQ(r.status, c.status);
  for (const auto& [name, content] : c.files) {
    if (!content) {
      EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    } else if (*content == kNew) {
      EXPECT_EQ(read_file(dir / name), read_file(kFixtures / "three.qrl")) << name;
    } else if (*content == kListing) {
      EXPECT_EQ(read_file(dir / name), read_file(FIXTURES_DIR "/dump/three.log")) << name;
    } else if (*content == "<any>") {
      // For a file whose presence matters but whose bytes the row leaves open, as with the mark
      // file made from cut.ini.
      EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    } else {
      // Reached by kOld and any other literal content. The placeholders must be tested before this
      // branch, or their own text would be compared with the file.
      EXPECT_EQ(read_file(dir / name), *content) << name;
    }
  }
  // Nothing else is ever left behind, hidden temporary files included.
  for (const std::string& name : list_dir(dir.path())) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(Table, Command_Line, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Line_Case>& p) {
                           // googletest accepts only letters, digits and underscores in these
                           // names and needs them unique, so the free text of a row cannot serve
                           // as it is.
                           return test_name(p.param.what);
                         });

// Each option lands in a field of its kind: a flag, or its argument.
TEST(Options, EachBindsAFieldOfItsKind) {
  for (const Command* command : {&QRLFS_COMMAND, &QRLFS_DUMP_COMMAND, &QRLFS_IMPORT_COMMAND}) {
    for (const Option& option : command->options) {
      const bool takes_argument = !option.argument.empty();
      // Together with the next check this makes exactly one of the two set: an option with an
      // argument text has a value field and no flag, one without has a flag and no value field.
      EXPECT_EQ(option.value != nullptr, takes_argument)
          << command->name << " " << option.long_name;
      EXPECT_EQ(option.flag != nullptr, !takes_argument)
          << command->name << " " << option.long_name;
    }
  }
  // Writable arrays, because argv holds char* and a string literal does not convert to that in
  // C++.
  char name[] = "qrlfs-dump", format[] = "--format=csv", strict[] = "--strict", file[] = "m.qrl";
  // Shaped like main's argv, with a null after the last word; the count passed below is 4 and
  // leaves the null out.
  char* argv[] = {name, format, strict, file, nullptr};
  const Parsed_Options parsed = Cli_Parse_Options(QRLFS_DUMP_COMMAND, 4, argv);
  EXPECT_EQ(parsed.format, "csv");
  EXPECT_TRUE(parsed.strict);
  // An option that was not given leaves its field unset, which is distinct from one given as empty
  // text.
  EXPECT_FALSE(parsed.output);
  EXPECT_EQ(parsed.operands, std::vector<std::string>{"m.qrl"});
}
}  // namespace
