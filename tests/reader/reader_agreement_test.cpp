// The device-side reader against the commands' own reader, on the mark files
// qrlfs writes of generated descriptions.
#include <gtest/gtest.h>

#include <cstring>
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
    ASSERT_EQ(qrlfs_count(&reader), dump.count);
    for (uint32_t i = 0; i < qrlfs_count(&reader); ++i) {
      qrlfs_mark mark;
      ASSERT_EQ(qrlfs_read_mark(&reader, i, &mark), 0);
      const Test_Mark want = mark_at(dump.marks, i);
      EXPECT_EQ(mark.x, want.X);
      EXPECT_EQ(mark.y, want.Y);
      EXPECT_EQ(std::string(mark.name), Mark_Field_Text(want.Name)) << "file " << file;
      EXPECT_EQ(std::string(mark.tel), Mark_Field_Text(want.Tel)) << "file " << file;
      EXPECT_EQ(std::string(mark.info), Mark_Field_Text(want.Info)) << "file " << file;
    }
    ++files;
  }
  EXPECT_GT(files, 250);
}

}  // namespace
