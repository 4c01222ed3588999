#include "markfile/qrlfs_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "reference/front.h"
#include "support.h"

using namespace std::string_literals;

namespace {

std::string padded(std::string text, std::size_t size) {
  text.resize(size, '\0');
  return text;
}

// Every field starts all zero and takes at most its size less one, so its text ends in a NUL: a
// name keeps up to 31 of its 32 bytes.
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

// Writes marks of all-zero coordinates and texts but those given; what it printed.
class Writer : public testing::Test {
 protected:
  std::string write(const std::filesystem::path& path, std::size_t n) {
    coords_.resize(n);
    texts_.resize(n);
    Marks marks;
    for (std::size_t i = 0; i < n; ++i) marks.push_back(coords_[i], texts_[i]);
    std::string printed;
    Diagnostics messages;
    EXPECT_TRUE(QRLFS_Write(
        path, marks, [&](std::string_view s) { printed += s; }, messages));
    EXPECT_EQ(messages.lines(), std::vector<std::string>{});
    return printed;
  }
  std::vector<Mark_Coord> coords_;
  std::vector<Mark_Text> texts_;
  Temp_Dir dir_;
};

TEST_F(Writer, FileMatchesTheHandCheckedLayout) {
  // These values pin byte order and sign: -3 has to be stored as FD FF FF FF, and 0x12345678 with
  // its low byte, 78, first.
  coords_ = {{1, 2}, {-3, 4}, {0x12345678, -2}};
  texts_ = {texts("Pier", "111", "Old stone pier"), texts("Inn", "222", "Rooms and food"),
            texts("Church", "333", "Six bells")};
  write(dir_ / "m.qrl", 3);
  EXPECT_EQ(read_file(dir_ / "m.qrl"), kThreeMarkImage);
  EXPECT_EQ(kThreeMarkImage.substr(566, 6), "Church") << "record 2 starts at 566";
  // The converter's fixture holds the same bytes.
  EXPECT_EQ(read_file(FIXTURES_DIR "/convert/three.qrl"), kThreeMarkImage);
}

TEST_F(Writer, OffsetLinesAndSizeForOneAndAllMarks) {
  // For three marks the texts start at 32 + 3 * 8 = 56 = 0x38 and take 3 * 255 = 765 = 0x2fd
  // bytes, so the file ends at 821.
  const struct {
    std::size_t n;
    const char* lines;
    std::uintmax_t size;
  } cases[] = {
      {1, "Head offset=0x20\nInfo offset=0x28\nInfo size=0xff\n", 295},
      {3, "Head offset=0x20\nInfo offset=0x38\nInfo size=0x2fd\n", 821},
      {MAX_GEOMARK, "Head offset=0x20\nInfo offset=0xff20\nInfo size=0x1fc020\n", 2146112},
  };
  for (const auto& c : cases) {
    const auto path = dir_ / ("m" + std::to_string(c.n) + ".qrl");
    EXPECT_EQ(write(path, c.n), "Writing to " + path.string() + "\n\n" + c.lines);
    EXPECT_EQ(std::filesystem::file_size(path), c.size);
  }
}

TEST_F(Writer, ReplacesALargerOldFileWholly) {
  // 5000 bytes are more than the 295 of a one-mark file, so a writer that kept the old contents
  // would leave a tail of x behind the record.
  write_file(dir_ / "m.qrl", std::string(5000, 'x'));
  texts_ = {texts("Only", "1", "one")};
  EXPECT_EQ(write(dir_ / "m.qrl", 1).substr(0, 17), "Delete old file.\n");
  EXPECT_EQ(read_file(dir_ / "m.qrl"),
            "QRLFS"s + std::string(11, '\0') + "\x01"s + std::string(15, '\0') +
                std::string(8, '\0') + padded("Only", 32) + padded("1", 31) + padded("one", 192));
  // No helper file may stay beside the result.
  EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"m.qrl"});
}

class Record_Reader : public testing::Test {
 protected:
  void SetUp() override { write_file(file_, kThreeMarkImage); }

  bool read(std::uint64_t index) {
    // The marker lets untouched() tell a refusal that left the buffers alone from one that had
    // already copied part of a record.
    name_.fill('#');
    tel_.fill('#');
    info_.fill('#');
    return Read_Custom_QRLFS(file_, index, name_, tel_, info_);
  }
  bool untouched() const {
    return name_[0] == '#' && name_[31] == '#' && tel_[0] == '#' && info_[191] == '#';
  }

  Temp_Dir dir_;
  // Initialised from dir_, so it has to be declared after it.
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
  // Adding 1 to this index wraps to 0, so a check written as index + 1 <= count would let it
  // through.
  EXPECT_FALSE(read(UINT64_MAX));
  EXPECT_TRUE(untouched());
  file_ = dir_ / "absent.qrl";
  EXPECT_FALSE(read(0));
}

TEST_F(Record_Reader, RefusesAWrongByteInTheMagic) {
  for (std::size_t i = 0; i < 5; ++i) {
    std::string image = kThreeMarkImage;
    // This bit is the one that turns Q into q, so a comparison that ignored case would fail here.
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
    // Lengths below 311 end before mark 0 is whole, so mark 0 is asked for; 820 is one byte short
    // of the end of mark 2.
    EXPECT_FALSE(read(length < 311 ? 0 : 2)) << length;
    EXPECT_TRUE(untouched()) << length;
  }
  write_file(file_, kThreeMarkImage.substr(0, 311));
  // The count still says three, yet mark 0 can be read: what matters is whether the record asked
  // for is whole, not the size the count calls for.
  EXPECT_TRUE(read(0));
  EXPECT_FALSE(read(1));
}

TEST_F(Record_Reader, RefusesAHugeCountWithoutOverflow) {
  // With 2^62 marks, 8 * count wraps to 0 in 64 bits, which would put record 1 at 32 + 0 + 255 =
  // 287, inside the 821-byte file. At 2^56 it is the sum, 263 * count, that wraps. 2^40 does not
  // wrap and has to fail on the file's size alone.
  for (const std::uint64_t count :
       {UINT64_MAX, std::uint64_t{1} << 62, std::uint64_t{1} << 56, std::uint64_t{1} << 40}) {
    std::string image = kThreeMarkImage;
    for (std::size_t i = 0; i < 8; ++i)
      image[16 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    write_file(file_, image);
    // This index is below the count, so an index check does not stop it.
    EXPECT_FALSE(read(count - 1)) << count;
    EXPECT_FALSE(read(1)) << count;
    EXPECT_TRUE(untouched());
  }
}

}  // namespace
