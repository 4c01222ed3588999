// The dump: Read_QRLFS on crafted files, and qrlfs-dump end to end.
#include <gtest/gtest.h>

#include <string>

#include "reference/front.h"
#include "markfile/listing.h"
#include "markfile/qrlfs_file.h"
#include "support.h"

using namespace std::string_literals;

namespace {

// A header with the given magic and count, followed by body.
std::string mark_file(std::uint64_t count, const std::string& body = "",
                      const char* magic = "QRLFS") {
  // The 5 bytes of the magic and 27 zeros make the 32-byte header. The magic must stay 5 bytes
  // long, or the records would start at the wrong place.
  std::string head = std::string(magic) + std::string(27, '\0');
  // Stores the count at bytes 16 to 23, lowest byte first: 8161 is 0x1FE1, so byte 16 gets 0xE1
  // and byte 17 gets 0x1F.
  for (std::size_t i = 0; i < 8; ++i) head[16 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  return head + body;
}

// Without options the listing goes to output.log in the directory, and the relative name makes
// error messages start with the bare file name.
Run_Result dump(const Temp_Dir& dir, const std::string& file) {
  return run({QRLFS_DUMP_BIN, file}, {.cwd = dir.path()});
}

TEST(Dump, ConvertedExampleListsAsExpected) {
  Temp_Dir dir;
  write_file(dir / "harbour.ini", read_file(EXAMPLES_DIR "/harbour.ini"));
  // Stops the test here if the conversion fails, since there would be no mark file to dump.
  ASSERT_EQ(run({QRLFS_BIN, "harbour.ini"}, {.cwd = dir.path()}).status, 0);
  const Run_Result r = dump(dir, "harbour.ini.qrl");
  EXPECT_EQ(r.out, "Read Size 12\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Mark 1 has a negative X: its sign stands before the digits, the six blanks follow.
  EXPECT_EQ(read_file(dir / "output.log"), read_file(FIXTURES_DIR "/dump/harbour.log"));
}

// Every format reads a field without its NUL as the device does (all but its
// last byte), says so once, and --strict refuses it; as it does bytes after
// the last record and header bytes that should be zero.
TEST(Dump, DamageReadsAsTheDeviceReadsItAndStrictRefusesItInEveryFormat) {
  // One record is 263 bytes: two 4-byte coordinates, lowest byte first, then 32 bytes of Name, 31
  // of Tel and 192 of Info, which are the 255 letters.
  Temp_Dir dir;
  // X = -1, Y = 2^31 - 1, and a record with no NUL anywhere.
  const std::string record = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s + std::string(255, 'A');
  write_file(dir / "m.qrl", mark_file(1, record));
  const Run_Result r = dump(dir, "m.qrl");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Read Size 1\n");
  // Each text loses its last byte, where the NUL should be: 32 gives 31 letters, 31 gives 30 and
  // 192 gives 191.
  EXPECT_EQ(read_file(dir / "output.log"),
            "Num=0    X=-1      Y=2147483647\nName=" + std::string(31, 'A') +
                "\nTel=" + std::string(30, 'A') + "\nInfo=" + std::string(191, 'A') + "\n\n");
  // Searched for within the error text, which may hold further warnings about the other fields.
  EXPECT_NE(r.err.find("m.qrl: warning: mark 0: Name fills its 32 bytes without the NUL that "
                       "ends it: read as its first 31, as the device reads it\n"),
            std::string::npos)
      << r.err;
  std::string damaged_header = mark_file(1, std::string(263, '\0'));
  // Byte 26 lies past the count, which ends at byte 23, and before the records at byte 32, so the
  // count and the mark still read normally.
  damaged_header[26] = 1;
  // The count asks for one record, so the four letters are left over after it.
  write_file(dir / "tail.qrl", mark_file(1, std::string(263, '\0')) + "junk");
  write_file(dir / "header.qrl", damaged_header);
  for (const char* file : {"m.qrl", "tail.qrl", "header.qrl"}) {
    for (const char* format : {"log", "ini", "csv", "json", "html"}) {
      const Run_Result strict =
          run({QRLFS_DUMP_BIN, "--strict", "--format", format, "-o", "out.txt", file},
              {.cwd = dir.path()});
      EXPECT_EQ(strict.status, 1) << file << " " << format << "\n" << strict.err;
      EXPECT_NE(strict.err.find("--strict: nothing written"), std::string::npos) << strict.err;
      // Holding after every run, this also means the next format starts without an out.txt from
      // the one before.
      EXPECT_FALSE(std::filesystem::exists(dir / "out.txt")) << file << " " << format;
    }
  }
}

// A refused file writes no listing; a count of 0 is no refusal and lists nothing.
TEST(Dump, RefusedFilesLeaveAnOlderListingAlone) {
  // The messages pin the order of the checks. "QRL" is refused for its magic, not its length. The
  // 8161 and 2^62 rows lack the records they claim, yet the count is what is reported, so it is
  // judged before any size is worked out from it; 2^62 times 263 would overflow 64 bits. The last
  // file has 32 + 525 = 557 bytes where two marks need 558.
  const struct {
    const char* what;
    std::string bytes;
    int status;
    std::string err;
  } cases[] = {
      {"count 0", mark_file(0), 0, ""},
      {"wrong magic", mark_file(1, std::string(263, '\0'), "QRLFZ"), 1,
       "m.qrl: error: not a mark file (it does not start with \"QRLFS\")\n"},
      {"shorter than the magic", "QRL", 1,
       "m.qrl: error: not a mark file (it does not start with \"QRLFS\")\n"},
      {"shorter than the header", "QRLFS\0\0\0"s, 1,
       "m.qrl: error: file is 8 bytes, shorter than its 32-byte header\n"},
      {"count 8161", mark_file(8161, std::string(263, 'x')), 1,
       "m.qrl: error: mark count 8161 is above the 8160 a map can hold\n"},
      {"count 2^62", mark_file(std::uint64_t{1} << 62), 1,
       "m.qrl: error: mark count 4611686018427387904 is above the 8160 a map can hold\n"},
      {"truncated by one byte", mark_file(2, std::string(2 * 263 - 1, 'x')), 1,
       "m.qrl: error: file is 557 bytes, too short for its 2 marks\n"},
  };
  for (const auto& c : cases) {
    Temp_Dir dir;
    write_file(dir / "m.qrl", c.bytes);
    write_file(dir / "output.log", "old listing");
    const Run_Result r = dump(dir, "m.qrl");
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    // A count of 0 replaces the old listing with an empty one, while a refusal must leave it as it
    // was.
    EXPECT_EQ(read_file(dir / "output.log"), c.status == 0 ? "" : "old listing") << c.what;
  }
}

TEST(Dump, UnopenableFileLeavesAnOlderListingAlone) {
  Temp_Dir dir;
  write_file(dir / "output.log", "old listing");
  const Run_Result r = dump(dir, "absent.qrl");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "absent.qrl: error: cannot open: No such file or directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir / "output.log"), "old listing");

  // On POSIX a directory can be opened for reading and fails only when it is read, so this case
  // needs its own check beside the absent file.
  std::filesystem::create_directory(dir / "dir.qrl");
  const Run_Result d = dump(dir, "dir.qrl");
  EXPECT_EQ(d.err, "dir.qrl: error: cannot open: Is a directory\n");
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(read_file(dir / "output.log"), "old listing");

  // A missing operand is a wrong command line and gives 2, unlike the 1 of a file that cannot be
  // read.
  EXPECT_EQ(run({QRLFS_DUMP_BIN}).status, 2);
}

// No command writes over its own input, whatever path or link names it.
TEST(Dump, NoCommandWritesOverItsInput) {
  Temp_Dir dir;
  // This local hides the function mark_file for the rest of the test.
  const std::string mark_file = read_file(FIXTURES_DIR "/convert/three.qrl");
  // The input takes the name of the default output, so the clash arises without any -o.
  write_file(dir / "output.log", mark_file);
  const Run_Result listing = dump(dir, "output.log");
  EXPECT_EQ(listing.err, "qrlfs-dump: error: the output output.log is the mark file itself\n");
  EXPECT_EQ(listing.status, 2);
  EXPECT_EQ(read_file(dir / "output.log"), mark_file);

  write_file(dir / "m.csv", "X,Y,Name,Tel,Info\n1,2,n,t,i\n");
#ifdef _WIN32
  const std::string other = "./m.csv";  // Wine makes no symlinks
#else
  const std::string other = "link.csv";
  // The link's name differs from the input's, so comparing the two paths as text would not find
  // that they are one file.
  std::filesystem::create_symlink("m.csv", dir / other);
#endif
  const Run_Result import = run({QRLFS_IMPORT_BIN, "-o", other, "m.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(import.err,
            "qrlfs-import: error: the output " + other + " is the file of marks itself\n");
  EXPECT_EQ(import.status, 2);
  // The status alone would not show that the input had been emptied before the refusal, so its
  // content is compared too.
  EXPECT_EQ(read_file(dir / "m.csv"), "X,Y,Name,Tel,Info\n1,2,n,t,i\n");
}

// Calls the loader and the listing writer directly, without a process, so the values can be
// checked as numbers before they become text.
TEST(Dump, LoadsTheMarksInFileOrderAndListsThem) {
  const QRLFS_Dump result = QRLFS_Load(FIXTURES_DIR "/convert/three.qrl");
  EXPECT_EQ(result.status, QRLFS_Status::loaded);
  EXPECT_EQ(result.count, 3u);
  // An ASSERT, because the lines below index up to mark 2.
  ASSERT_EQ(result.marks.count(), 3u);
  EXPECT_EQ(result.marks.coords()[1].X, -3);
  // Its four bytes all differ, so a wrong byte order would show, as the negative values show a
  // lost sign.
  EXPECT_EQ(result.marks.coords()[2].X, 0x12345678);
  EXPECT_EQ(result.marks.coords()[2].Y, -2);
  EXPECT_EQ(std::string(result.marks.texts()[2].Name.data()), "Church");
  EXPECT_EQ(std::string(result.marks.texts()[0].Info.data()), "Old stone pier");

  Temp_Dir dir;
  std::string printed;
  // The summary line goes to the callback, not into the file, which lets the test collect it in a
  // string.
  const auto failure = QRLFS_Write_Listing(result.marks, dir / "output.log", Links::replace,
                                           [&printed](std::string_view s) { printed += s; });
  EXPECT_FALSE(failure);
  EXPECT_EQ(printed, "Read Size 3\n");
  // The first 35 characters are the 22 of the coordinate line, the 10 of the name line and "Tel".
  EXPECT_EQ(read_file(dir / "output.log").substr(0, 35), "Num=0    X=1      Y=2\nName=Pier\nTel");
}

}  // namespace
