#include "markfile/qrlfs_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "support.h"

using namespace std::string_literals;

namespace {

std::string padded(std::string text, std::size_t size) {
  text.resize(size, '\0');
  return text;
}

Mark_Text texts(const char* name, const char* tel, const char* info) {
  Mark_Text t{};
  std::strncpy(t.Name.data(), name, t.Name.size() - 1);
  std::strncpy(t.Tel.data(), tel, t.Tel.size() - 1);
  std::strncpy(t.Info.data(), info, t.Info.size() - 1);
  return t;
}

// The three-mark image spelled out byte by byte, as checked by hand.
const std::string kThreeMarkImage =
    "QRLFS"s + std::string(11, '\0') + "\x03\0\0\0\0\0\0\0"s + std::string(8, '\0') +
    "\x01\0\0\0\x02\0\0\0"s + "\xFD\xFF\xFF\xFF\x04\0\0\0"s + "\x78\x56\x34\x12\xFE\xFF\xFF\xFF"s +
    padded("Pier", 32) + padded("111", 31) + padded("Old stone pier", 192) + padded("Inn", 32) +
    padded("222", 31) + padded("Rooms and food", 192) + padded("Church", 32) + padded("333", 31) +
    padded("Six bells", 192);

class Writer : public testing::Test {
 protected:
  void SetUp() override {
    Mark = {};
    MarkInfo = {};
    MAP_GeoMark_ID = 0;
  }
  Temp_Dir dir_;
};

TEST_F(Writer, FileMatchesTheHandCheckedLayout) {
  Mark[0] = {1, 2};
  Mark[1] = {-3, 4};
  Mark[2] = {0x12345678, -2};
  MarkInfo[0] = texts("Pier", "111", "Old stone pier");
  MarkInfo[1] = texts("Inn", "222", "Rooms and food");
  MarkInfo[2] = texts("Church", "333", "Six bells");
  MAP_GeoMark_ID = 2;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Write_QRLFS(dir_ / "m.qrl"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_file(dir_ / "m.qrl"), kThreeMarkImage);
  EXPECT_EQ(kThreeMarkImage.substr(566, 6), "Church") << "record 2 starts at 566";
  // The converter's fixture holds the same bytes.
  EXPECT_EQ(read_file(FIXTURES_DIR "/convert/three.qrl"), kThreeMarkImage);
}

TEST_F(Writer, OffsetLinesAndSizeForOneAndAllMarks) {
  const struct {
    std::uint64_t last;
    const char* lines;
    std::uintmax_t size;
  } cases[] = {
      {0, "Head offset=0x20\nInfo offset=0x28\nInfo size=0xff\n", 295},
      {2, "Head offset=0x20\nInfo offset=0x38\nInfo size=0x2fd\n", 821},
      {MAX_GEOMARK - 1, "Head offset=0x20\nInfo offset=0xff20\nInfo size=0x1fc020\n", 2146112},
  };
  for (const auto& c : cases) {
    MAP_GeoMark_ID = c.last;
    const auto path = dir_ / ("m" + std::to_string(c.last) + ".qrl");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Write_QRLFS(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Writing to " + path.string() + "\n\n" + c.lines);
    EXPECT_EQ(std::filesystem::file_size(path), c.size);
  }
}

TEST_F(Writer, ReplacesALargerOldFileWholly) {
  write_file(dir_ / "m.qrl", std::string(5000, 'x'));
  MarkInfo[0] = texts("Only", "1", "one");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Write_QRLFS(dir_ / "m.qrl"));
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 17), "Delete old file.\n");
  EXPECT_EQ(read_file(dir_ / "m.qrl"),
            "QRLFS"s + std::string(11, '\0') + "\x01"s + std::string(15, '\0') +
                std::string(8, '\0') + padded("Only", 32) + padded("1", 31) + padded("one", 192));
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"m.qrl"});
}

class Record_Reader : public testing::Test {
 protected:
  void SetUp() override { write_file(file_, kThreeMarkImage); }

  bool read(std::uint64_t index) {
    name_.fill('#');
    tel_.fill('#');
    info_.fill('#');
    return Read_Custom_QRLFS(file_, index, name_, tel_, info_);
  }
  bool untouched() const {
    return name_[0] == '#' && name_[31] == '#' && tel_[0] == '#' && info_[191] == '#';
  }

  Temp_Dir dir_;
  std::filesystem::path file_ = dir_ / "m.qrl";
  std::array<char, 32> name_{};
  std::array<char, 31> tel_{};
  std::array<char, 192> info_{};
};

TEST_F(Record_Reader, ReadsEachRecordRaw) {
  ASSERT_TRUE(read(2));
  EXPECT_EQ(std::string(name_.data(), 32), padded("Church", 32));
  EXPECT_EQ(std::string(tel_.data(), 31), padded("333", 31));
  EXPECT_EQ(std::string(info_.data(), 192), padded("Six bells", 192));
  ASSERT_TRUE(read(0));
  EXPECT_EQ(std::string(name_.data()), "Pier");
}

TEST_F(Record_Reader, RefusesIndexAtCountAndMissingFile) {
  EXPECT_FALSE(read(3));
  EXPECT_FALSE(read(UINT64_MAX));
  EXPECT_TRUE(untouched());
  file_ = dir_ / "absent.qrl";
  EXPECT_FALSE(read(0));
}

TEST_F(Record_Reader, RefusesAWrongByteInTheMagic) {
  for (std::size_t i = 0; i < 5; ++i) {
    std::string image = kThreeMarkImage;
    image[i] = static_cast<char>(image[i] ^ 0x20);
    write_file(file_, image);
    EXPECT_FALSE(read(0)) << "byte " << i;
    EXPECT_TRUE(untouched());
  }
}

TEST_F(Record_Reader, RefusesATruncatedFileAndHandsOutNothing) {
  // Mark 2's record ends at 821; mark 0's at 32 + 24 + 255.
  for (const std::size_t length : {0u, 5u, 31u, 32u, 56u, 310u, 820u}) {
    write_file(file_, kThreeMarkImage.substr(0, length));
    EXPECT_FALSE(read(length < 311 ? 0 : 2)) << length;
    EXPECT_TRUE(untouched()) << length;
  }
  write_file(file_, kThreeMarkImage.substr(0, 311));
  EXPECT_TRUE(read(0));
  EXPECT_FALSE(read(1));
}

TEST_F(Record_Reader, RefusesAHugeCountWithoutOverflow) {
  for (const std::uint64_t count :
       {UINT64_MAX, std::uint64_t{1} << 62, std::uint64_t{1} << 56, std::uint64_t{1} << 40}) {
    std::string image = kThreeMarkImage;
    for (std::size_t i = 0; i < 8; ++i)
      image[16 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    write_file(file_, image);
    EXPECT_FALSE(read(count - 1)) << count;
    EXPECT_FALSE(read(1)) << count;
    EXPECT_TRUE(untouched());
  }
}

}  // namespace
