// What the commands promise whatever happens: a complete old or new file at
// every output name, nothing left behind, every failure reported, and memory
// bounded by the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support.h"

namespace {

const std::filesystem::path kFixtures = FIXTURES_DIR "/convert";

void prepare(const Temp_Dir& dir) {
  write_file(dir / "m.ini", read_file(kFixtures / "three.ini"));
  write_file(dir / "m.qrl", read_file(kFixtures / "three.qrl"));
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A file-size limit is an ordinary write error: reported, cleaned up, the old file kept.
TEST(Reliability, FileSizeLimitIsAWriteError) {
  Temp_Dir dir;
  prepare(dir);
  write_file(dir / "output.log", "older listing");
  const Run_Result dump =
      run({QRLFS_DUMP_BIN, "m.qrl"}, {.cwd = dir.path(), .file_size_limit = 100});
  EXPECT_EQ(dump.signal, 0);
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "output.log: error: cannot write the listing: File too large\n");
  EXPECT_EQ(read_file(dir / "output.log"), "older listing");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"m.ini", "m.qrl", "output.log"}));
}

// No file a command reads is ever one it writes: named as the output through
// any name or link, or opened as standard output by the shell. Each is
// refused before anything is written, and the input keeps its bytes.
TEST(Reliability, NoInputIsEverAnOutput) {
  struct Case {
    std::vector<std::string> argv;
    std::string redirect;  // the shell's, for standard output on a file
    const char* input;     // the file that must keep its bytes
    std::string err;
  };
  const std::string I = QRLFS_IMPORT_BIN, D = QRLFS_DUMP_BIN, Q = QRLFS_BIN;
  const std::vector<Case> cases = {
      {{I, "--control", "ctl.csv", "-o", "ctl.csv", "m.csv"},
       "",
       "ctl.csv",
       "qrlfs-import: error: the output ctl.csv is the control file itself\n"},
      {{I, "--control", "ctl.csv", "-o", "link.csv", "m.csv"},
       "",
       "ctl.csv",
       "qrlfs-import: error: the output link.csv is the control file itself\n"},
      {{I, "--picture", "plan.png", "-o", "plan.png", "m.csv"},
       "",
       "plan.png",
       "qrlfs-import: error: the output plan.png is the map picture itself\n"},
      {{I, "--picture", "plan.png", "-o", "plan.pgw", "m.csv"},
       "",
       "plan.pgw",
       "qrlfs-import: error: the output plan.pgw is the world file itself\n"},
      {{I, "--world", "w.pgw", "-o", "./w.pgw", "m.csv"},
       "",
       "w.pgw",
       "qrlfs-import: error: the output ./w.pgw is the world file itself\n"},
      {{D, "--format", "html", "--control", "ctl.csv", "-o", "ctl.csv", "m.qrl"},
       "",
       "ctl.csv",
       "qrlfs-dump: error: the output ctl.csv is the control file itself\n"},
      {{D, "--format", "html", "--background", "plan.png", "-o", "plan.png", "m.qrl"},
       "",
       "plan.png",
       "qrlfs-dump: error: the output plan.png is the background picture itself\n"},
      {{D, "--diff", "--format", "html", "--background", "plan.png", "-o", "plan.png", "m.qrl",
        "m.qrl"},
       "",
       "plan.png",
       "qrlfs-dump: error: the output plan.png is the background picture itself\n"},
      {{Q, "-q", "m.ini", "-o", "-"},
       "1<>m.ini",
       "m.ini",
       "qrlfs: error: standard output (m.ini) is the description itself\n"},
      {{Q, "-q", "m.ini", "-o", "-"},
       ">>m.ini",
       "m.ini",
       "qrlfs: error: standard output (m.ini) is the description itself\n"},
      {{Q, "m.ini"},
       "1<>m.ini",
       "m.ini",
       "qrlfs: error: standard output (m.ini) is the description itself\n"},
      {{D, "--format", "csv", "-o", "-", "m.qrl"},
       "1<>m.qrl",
       "m.qrl",
       "qrlfs-dump: error: standard output (m.qrl) is the mark file itself\n"},
      {{I, "m.csv"},
       ">>m.csv",
       "m.csv",
       "qrlfs-import: error: standard output (m.csv) is the file of marks itself\n"},
      {{I, "--control", "ctl.csv", "m.csv"},
       "1<>ctl.csv",
       "ctl.csv",
       "qrlfs-import: error: standard output (ctl.csv) is the control file itself\n"},
  };
  for (const Case& c : cases) {
    Temp_Dir dir;
    prepare(dir);
    write_file(dir / "m.csv", "X,Y,Name,Tel,Info\n1,2,n,t,i\n");
    write_file(dir / "ctl.csv", "pixelx,pixely,lat,lon\n0,0,48.1,11.5\n");
    write_file(dir / "plan.png", std::string("\x89PNG\r\n\x1a\n", 8) + "picture");
    write_file(dir / "w.pgw", "1\n0\n0\n-1\n0\n0\n");
    write_file(dir / "plan.pgw", "1\n0\n0\n-1\n0\n0\n");
    std::filesystem::create_symlink("ctl.csv", dir / "link.csv");
    const std::string before = read_file(dir / c.input);
    std::string line;
    for (const std::string& arg : c.argv) line += "'" + arg + "' ";
    const Run_Result r = c.redirect.empty()
                             ? run(c.argv, {.cwd = dir.path()})
                             : run({"/bin/sh", "-c", line + c.redirect}, {.cwd = dir.path()});
    EXPECT_EQ(r.err, c.err) << line << c.redirect;
    EXPECT_EQ(r.status, 2) << line << c.redirect;
    EXPECT_EQ(read_file(dir / c.input), before) << line << c.redirect;
  }
}

// Who reads standard output does not decide whether the conversion happens,
// and a reader that stops reading (`| head -1`) ends each command quietly.
TEST(Reliability, ReaderGoingAwayStillGetsTheMarkFileWritten) {
  Temp_Dir dir;
  prepare(dir);
  const Run_Result r = run({QRLFS_BIN, "m.ini"}, {.cwd = dir.path(), .close_stdout = true});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "m.ini.qrl"), read_file(kFixtures / "three.qrl"));
  for (const char* format : {"csv", "json", "log"}) {
    const Run_Result dump = run({QRLFS_DUMP_BIN, "--format", format, "-o", "-", "m.ini.qrl"},
                                {.cwd = dir.path(), .close_stdout = true});
    EXPECT_EQ(dump.signal, 0) << format;
    EXPECT_EQ(dump.status, 0) << format;
    EXPECT_EQ(dump.err, "") << format;
  }
}

TEST(Reliability, ReplacedFileKeepsItsModeAndLinksAreFollowed) {
  Temp_Dir dir;
  prepare(dir);
  write_file(dir / "m.ini.qrl", "old");
  ::chmod((dir / "m.ini.qrl").c_str(), 0600);
  ASSERT_EQ(run({QRLFS_BIN, "-q", "m.ini"}, {.cwd = dir.path()}).status, 0);
  EXPECT_EQ(mode_of(dir / "m.ini.qrl"), 0600u);
  EXPECT_EQ(read_file(dir / "m.ini.qrl"), read_file(kFixtures / "three.qrl"));

  // A link to a link to a file in another directory: the file is replaced there.
  std::filesystem::create_directory(dir / "card");
  write_file(dir / "card" / "map.qrl", "old");
  ::chmod((dir / "card" / "map.qrl").c_str(), 0640);
  std::filesystem::create_symlink("card/map.qrl", dir / "inner.qrl");
  std::filesystem::create_symlink("inner.qrl", dir / "link.qrl");
  ASSERT_EQ(run({QRLFS_BIN, "-q", "m.ini", "-o", "link.qrl"}, {.cwd = dir.path()}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.qrl"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "inner.qrl"));
  EXPECT_EQ(read_file(dir / "card" / "map.qrl"), read_file(kFixtures / "three.qrl"));
  EXPECT_EQ(mode_of(dir / "card" / "map.qrl"), 0640u);
  EXPECT_EQ(list_dir(dir / "card"), std::vector<std::string>{"map.qrl"});
}

// Only permission bits carry over: a replaced setuid file does not make a setuid output.
TEST(Reliability, ReplacedFileKeepsNoSpecialBits) {
  Temp_Dir dir;
  prepare(dir);
  write_file(dir / "out.csv", "old");
  ::chmod((dir / "out.csv").c_str(), 06777);
  ASSERT_EQ(run({QRLFS_DUMP_BIN, "--format", "csv", "-o", "out.csv", "m.qrl"}, {.cwd = dir.path()})
                .status,
            0);
  EXPECT_EQ(mode_of(dir / "out.csv"), 0777u);
}

// The listing's fixed name is no way to write elsewhere: a planted link is replaced, not followed.
TEST(Reliability, ListingNeverWritesThroughALink) {
  Temp_Dir dir;
  prepare(dir);
  write_file(dir / "victim.txt", "precious");
  std::filesystem::create_symlink("victim.txt", dir / "output.log");
  const Run_Result refused = run({QRLFS_DUMP_BIN, "/dev/zero"}, {.cwd = dir.path()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(read_file(dir / "victim.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "output.log"));

  ASSERT_EQ(run({QRLFS_DUMP_BIN, "m.qrl"}, {.cwd = dir.path()}).status, 0);
  EXPECT_EQ(read_file(dir / "victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "output.log"));
  EXPECT_EQ(read_file(dir / "output.log"), read_file(FIXTURES_DIR "/dump/three.log"));
}

TEST(Reliability, SectionNamesReachTheTerminalEscaped) {
  Temp_Dir dir;
  write_file(dir / "m.ini", crlf("[MapInfo]\nB=1\nGeoMark=1\n"
                                 "[GeoMark0]\nX=1\nY=2\nName=a\nInfo=b\nTel=c\n"
                                 "[GeoMark1\x1b[2J\x07]\nX=1\nY=2\nName=a\nInfo=b\nTel=c\n"));
  const Run_Result r = run({QRLFS_BIN, "-q", "m.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("[GeoMark1\\x1b[2J\\x07] answers for [GeoMark1]"), std::string::npos)
      << r.err;
  for (const char c : r.err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

// The cap is 64 MiB exactly: a description of that size is read, one byte more is refused.
TEST(Reliability, DescriptionCapIsExact) {
  Temp_Dir dir;
  const std::string head = crlf("[MapInfo]\nB=2\n");
  std::string text =
      head + "#" + std::string((std::size_t{64} << 20) - head.size() - 2, 'x') + "\n";
  ASSERT_EQ(text.size(), std::size_t{64} << 20);
  write_file(dir / "cap.ini", text);
  const Run_Result at_cap = run({QRLFS_BIN, "-q", "cap.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(at_cap.status, 0) << at_cap.err;
  text += "x";
  write_file(dir / "cap.ini", text);
  const Run_Result over = run({QRLFS_BIN, "-q", "cap.ini"}, {.cwd = dir.path()});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "cap.ini: error: cannot open the description: File too large\ncap.ini: 1 error\n");
}

// The import's cap is the same 64 MiB: a file of that size is read whole,
// whether it tells its size or comes through a pipe that tells none, and
// one byte more is refused.
TEST(Reliability, ImportInputCapIsExact) {
  Temp_Dir dir;
  const std::string head = "{\"type\": \"FeatureCollection\", \"features\": []}";
  std::string text = head + std::string((std::size_t{64} << 20) - head.size(), ' ');
  const auto import = [&dir](const std::string& name) {
    return run({QRLFS_IMPORT_BIN, "-o", "m.ini", name}, {.cwd = dir.path()});
  };
  write_file(dir / "cap.geojson", text);
  const Run_Result at_cap = import("cap.geojson");
  EXPECT_EQ(at_cap.err,
            "cap.geojson:1: error: no Point feature: there is nothing to import\n"
            "cap.geojson: 1 error\n");
  // Through a pipe, read on in ever larger steps.
  const Run_Result piped =
      run({"/bin/sh", "-c",
           "cat cap.geojson | '" + std::string(QRLFS_IMPORT_BIN) + "' -o m.ini /dev/stdin"},
          {.cwd = dir.path()});
  EXPECT_NE(piped.err.find("/dev/stdin:1: error: no Point feature"), std::string::npos)
      << piped.err;
  text += " ";
  write_file(dir / "cap.geojson", text);
  const Run_Result over = import("cap.geojson");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "cap.geojson: error: cannot read: File too large\ncap.geojson: 1 error\n");
}

// Runs argv on dir/name holding head and then line until it is about 24
// MiB, and checks its peak memory against three times the file plus 8 MiB.
Run_Result run_on_shape(const Temp_Dir& dir, const std::string& name, const std::string& head,
                        const std::string& line, const std::vector<std::string>& argv,
                        const std::string& tail = "") {
  constexpr std::size_t kSize = std::size_t{24} << 20;
  std::size_t size = 0;
  {
    std::string text = head;
    text.reserve(kSize + line.size() + tail.size());
    while (text.size() < kSize) text += line;
    text += tail;
    write_file(dir / name, text);
    size = text.size();
  }
  // The child counts this process's pages until it execs: give back what the text took.
  malloc_trim(0);
  const Run_Result r = run(argv, {.cwd = dir.path()});
  EXPECT_EQ(r.signal, 0) << name << ": " << line;
  const long limit_kb = static_cast<long>((3 * size + (std::size_t{8} << 20)) / 1024);
  EXPECT_LE(r.max_rss_kb, limit_kb) << name << ": " << line;
  return r;
}

// Peak memory stays within three times the input plus 8 MiB, whatever it holds.
TEST(Reliability, MemoryIsBoundedByTheInput) {
#ifdef QRLFS_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the commands' own";
#endif
  Temp_Dir dir;
  const std::string head =
      "[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\nName=a\nInfo=b\nTel=c\n";
  for (const std::string line :
       {"[a\n", "[\n", "=\n", "X=1\n", "[GeoMark1000000000000000000000000000000000000000\n",
        "[GeoMark1]\n"}) {
    run_on_shape(dir, "m.ini", head, line, {QRLFS_BIN, "--check", "-q", "m.ini"});
  }
  // The import, on the spreadsheet shapes that once took gigabytes.
  const std::string header = "X,Y,Name,Tel,Info\n";
  std::string wide = "X,Y,Name,Tel,Info";
  while (wide.size() < (std::size_t{24} << 20)) wide += ",column";
  const std::vector<std::pair<std::string, std::string>> csv_shapes{
      {header, ",,,,\n"},                         // rows of delimiters
      {header, "\n"},                             // empty lines
      {header, "1,2,Pier,111,Old stone pier\n"},  // valid rows past the limit
      {header, "1,2,,t,i\n"},                     // rows without a name
      {wide + "\n1,2,n,t,i\n", "\n"},             // a header of many columns
  };
  for (const auto& [csv_head, line] : csv_shapes) {
    const Run_Result r =
        run_on_shape(dir, "m.csv", csv_head, line, {QRLFS_IMPORT_BIN, "-o", "m.ini", "m.csv"});
    EXPECT_LE(r.err.size(), 4096u) << line << ": messages are capped";
  }
  // One quoted cell of many megabytes, in other character sets too: decoded a
  // piece at a time, and kept no further than its field needs.
  const auto utf16 = [](std::string_view text) {
    std::string out;
    for (const char c : text) out += {c, '\0'};
    return out;
  };
  const std::string euro16("\xAC\x20\n\0", 4);  // "€\n" in UTF-16LE
  struct Encoded_Shape {
    std::string head, line, tail;
    std::vector<std::string> options;
  };
  const std::vector<Encoded_Shape> encoded_shapes{
      {header + "1,2,n,t,\"", "\x80\n", "\"\n", {"--encoding", "windows-1252"}},
      {"\xFF\xFE" + utf16(header + "1,2,n,t,\""), euro16, utf16("\"\n"), {}},
      {"\xFF\xFE" + utf16(header), utf16("1,2,n,t,i\n"), "x", {}},  // an odd byte count
      {header + "1,2,n,t,\"", "\xE2\x82\xAC", "\"\n", {}},          // UTF-8 "€"
      {header + "1,2,n,t,\"", "a\n", "\"\n", {}},                   // line breaks
  };
  for (const Encoded_Shape& shape : encoded_shapes) {
    std::vector<std::string> argv{QRLFS_IMPORT_BIN, "-o", "m.ini", "m.csv"};
    argv.insert(argv.begin() + 1, shape.options.begin(), shape.options.end());
    run_on_shape(dir, "m.csv", shape.head, shape.line, argv, shape.tail);
  }
}

// Every export of the largest map writes as it goes: within three times the
// mark file plus 8 MiB, though texts that all need escaping make the page,
// the GPX and the KML four times the file and more.
TEST(Reliability, ExportsOfTheLargestMapAreBoundedByTheMarkFile) {
#ifdef QRLFS_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the commands' own";
#endif
  Temp_Dir dir;
  std::string ini = "[MapInfo]\nB=1\nMAP_NAME=<&>\nGeoMark=1\n";
  for (int i = 0; i < 8160; ++i) {
    ini += "[GeoMark" + std::to_string(i) + "]\nX=" + std::to_string(i % 4000) +
           "\nY=" + std::to_string(i / 4000 * 100 + i % 97) + "\nName=" + std::string(31, '<') +
           "\nTel=" + std::string(30, '&') + "\nInfo=" + std::string(191, '"') + "\n";
  }
  write_file(dir / "m.ini", ini);
  ASSERT_EQ(run({QRLFS_BIN, "-q", "m.ini", "-o", "m.qrl"}, {.cwd = dir.path()}).status, 0);
  write_file(dir / "m.pgw", "1\n0\n0\n-1\n11.5\n48.2\n");
  const auto size = std::filesystem::file_size(dir / "m.qrl");
  const long limit_kb = static_cast<long>((3 * size + (std::size_t{8} << 20)) / 1024);
  malloc_trim(0);
  for (const std::string format : {"html", "gpx", "kml", "geojson", "json", "csv", "ini"}) {
    std::vector<std::string> argv{QRLFS_DUMP_BIN, "--format", format, "m.qrl"};
    if (format == "gpx" || format == "kml" || format == "geojson") {
      argv.insert(argv.end(), {"--world", "m.pgw"});
    }
    argv.insert(argv.end(), {"-o", "out"});
    const Run_Result r = run(argv, {.cwd = dir.path(), .own_peak = true});
    EXPECT_EQ(r.status, 0) << format << ": " << r.err;
    EXPECT_LE(r.max_rss_kb, limit_kb) << format;
    // Standard output takes the same text, a piece at a time.
    argv.back() = "-";
    const Run_Result piped = run(argv, {.cwd = dir.path(), .own_peak = true});
    EXPECT_LE(piped.max_rss_kb, limit_kb) << format << " to standard output";
    EXPECT_TRUE(piped.out == read_file(dir / "out")) << format;
  }
  EXPECT_GT(std::filesystem::file_size(dir / "out"), size) << "the last, the description";
}

}  // namespace

// A map picture is read no further than its limit: a huge file is refused
// before it is read, a stream once past the limit, a file that is no picture
// after its first bytes, and a directory with the system's own reason.
TEST(Reliability, MapPictureIsBounded) {
  Temp_Dir dir;
  std::filesystem::copy_file(FIXTURES_DIR "/convert/three.qrl", dir / "m.qrl");
  const std::string png = "\x89PNG\r\n\x1a\n";
  write_file(dir / "huge.png", png);
  std::filesystem::resize_file(dir / "huge.png", std::uintmax_t{2} << 30);  // sparse: 2 GiB
  write_file(dir / "zeros.png", "");
  std::filesystem::resize_file(dir / "zeros.png", std::uintmax_t{2} << 30);
  std::filesystem::create_directory(dir / "plan");
  ASSERT_EQ(mkfifo((dir / "stream.png").c_str(), 0600), 0);
  // 40 MiB of picture through a FIFO, fed as the command reads.
  const pid_t feeder = fork();
  if (feeder == 0) {
    const int fd = open((dir / "stream.png").c_str(), O_WRONLY);
    std::string chunk = png + std::string((1 << 20) - png.size(), '\0');
    for (int i = 0; i < 40 && fd >= 0; ++i) {
      if (write(fd, chunk.data(), chunk.size()) < 0) break;
    }
    _exit(0);
  }
  const std::vector<std::pair<std::string, std::string>> cases{
      {"huge.png", "huge.png: error: the map picture is larger than 32 MiB\nm.qrl: 1 error\n"},
      {"stream.png", "stream.png: error: the map picture is larger than 32 MiB\nm.qrl: 1 error\n"},
      {"zeros.png", "zeros.png: error: the map picture is no PNG or JPEG file\nm.qrl: 1 error\n"},
      {"plan", "plan: error: cannot open the map picture: Is a directory\nm.qrl: 1 error\n"},
  };
  for (const auto& [picture, message] : cases) {
    const Run_Result r = run(
        {QRLFS_DUMP_BIN, "--format", "html", "--background", picture, "-o", "map.html", "m.qrl"},
        {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1) << picture;
    EXPECT_EQ(r.err, message) << picture;
    EXPECT_FALSE(std::filesystem::exists(dir / "map.html")) << picture;
#ifndef QRLFS_SANITIZED
    EXPECT_LE(r.max_rss_kb, (32 + 8 + 32) * 1024) << picture << ": read no further than the limit";
#endif
  }
  waitpid(feeder, nullptr, 0);
}
