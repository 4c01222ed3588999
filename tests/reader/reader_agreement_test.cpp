// The device-side reader against the commands' own reader, on the mark files
// qrlfs writes of generated descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "ini/generate.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"
#include "qrlfs_reader.h"
#include "support.h"

namespace {

struct Memory {
  std::string bytes;
};

extern "C" int read_memory(void* ctx, uint32_t offset, void* buf, uint32_t len) {
  const auto& m = *static_cast<const Memory*>(ctx);
  if (offset > m.bytes.size() || len > m.bytes.size() - offset) return -1;
  std::memcpy(buf, m.bytes.data() + offset, len);
  return 0;
}

// The reader (opened on a file) holds the dump's marks: the same count, and
// every mark read alike.
void expect_same_marks(const qrlfs_reader& reader, const QRLFS_Dump& dump,
                       const std::string& what) {
  ASSERT_EQ(qrlfs_count(&reader), dump.count) << what;
  for (uint32_t i = 0; i < qrlfs_count(&reader); ++i) {
    qrlfs_mark mark;
    ASSERT_EQ(qrlfs_read_mark(&reader, i, &mark), 0) << what;
    const Test_Mark want = mark_at(dump.marks, i);
    EXPECT_EQ(mark.x, want.X) << what << " " << i;
    EXPECT_EQ(mark.y, want.Y) << what << " " << i;
    EXPECT_EQ(std::string(mark.name), Mark_Field_Text(want.Name)) << what << " " << i;
    EXPECT_EQ(std::string(mark.tel), Mark_Field_Text(want.Tel)) << what << " " << i;
    EXPECT_EQ(std::string(mark.info), Mark_Field_Text(want.Info)) << what << " " << i;
  }
}

TEST(Device_Reader, AgreesWithTheDumpOnGeneratedMaps) {
  Temp_Dir dir;
  std::mt19937 rng(25);
  int files = 0;
  for (int file = 0; file < 400; ++file) {
    write_file(dir / "d.ini", random_description(rng));
    const Map map = Map_Load(dir / "d.ini");
    if (map.error) continue;
    Diagnostics messages;
    ASSERT_TRUE(QRLFS_Write(
        dir / "d.qrl", map.marks, [](std::string_view) {}, messages));
    const QRLFS_Dump dump = QRLFS_Load(dir / "d.qrl");
    ASSERT_EQ(dump.status, QRLFS_Status::loaded);
    Memory memory{read_file(dir / "d.qrl")};
    qrlfs_reader reader;
    ASSERT_EQ(qrlfs_open(&reader, read_memory, &memory, static_cast<uint32_t>(memory.bytes.size())),
              0);
    expect_same_marks(reader, dump, "file " + std::to_string(file));
    ++files;
  }
  EXPECT_GT(files, 250);
}

// Every mark file the fuzz targets start from, the firmware test files and
// the fixtures: the dump accepts exactly what the reader accepts, and reads
// every mark as the reader reads it.
TEST(Device_Reader, AgreesWithTheDumpOnTheCorporaAndTestFiles) {
  int files = 0;
  for (const char* where :
       {FIXTURES_DIR "/../../fuzz/corpus/mark_file", FIXTURES_DIR "/../../fuzz/corpus/reader",
        EXAMPLES_DIR "/reader/testfiles", FIXTURES_DIR}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(where)) {
      const bool corpus = std::string(where).find("corpus") != std::string::npos;
      if (!entry.is_regular_file() || (!corpus && entry.path().extension() != ".qrl")) continue;
      Memory memory{read_file(entry.path())};
      if (memory.bytes.size() > 0xFFFFFFFFu) continue;
      const QRLFS_Dump dump = QRLFS_Load(entry.path());
      qrlfs_reader reader;
      const int opened =
          qrlfs_open(&reader, read_memory, &memory, static_cast<uint32_t>(memory.bytes.size()));
      ++files;
      ASSERT_EQ(opened == 0, dump.status == QRLFS_Status::loaded) << entry.path();
      if (opened != 0) continue;
      expect_same_marks(reader, dump, entry.path().string());
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
