// Arbitrary bytes as a mark file, for the record reader at any index and for
// the dump: whatever they hand out must be bytes the file really holds.
#include <array>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "reference/front.h"
#include "markfile/qrlfs_file.h"

namespace {

// Works from the last byte down, so the byte at the lowest address ends up least significant: 02
// 01 gives 0x0102, or 258. At most eight bytes fit the result.
std::uint64_t le(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// A refused read ends the check at once; only a record handed out is held against the input bytes.
void check_record(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size,
                  std::uint64_t index) {
  std::array<char, 32> name;
  std::array<char, 31> tel;
  std::array<char, 192> info;
  if (!Read_Custom_QRLFS(path, index, name, tel, info)) return;
  if (size < 32 || std::memcmp(data, "QRLFS", 5) != 0)
    finding("a record read from a non-mark file");
  const std::uint64_t n = le(data + 16, 8);
  if (index >= n) finding("a record read past the count");
  // Coordinates take 8 bytes a mark and records 255: with n = 2, index 1 starts at 32 + 16 + 255 =
  // 303 and needs a file of 558 bytes.
  const std::uint64_t offset = 32 + 8 * n + 255 * index;
  if (offset + 255 > size) finding("a record read past the end of the file");
  if (std::memcmp(name.data(), data + offset, 32) != 0 ||
      std::memcmp(tel.data(), data + offset + 32, 31) != 0 ||
      std::memcmp(info.data(), data + offset + 63, 192) != 0) {
    finding("a record differs from the file's bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = scratch_dir() / "m.qrl";
  write_input(path, data, size);
  check_record(path, data, size, 0);
  check_record(path, data, size, 1);
  // The last mark's index; a count of zero wraps to the largest 64-bit index, which no count
  // admits.
  if (size >= 24) check_record(path, data, size, le(data + 16, 8) - 1);
  if (size >= 8) check_record(path, data, size, le(data + size - 8, 8));

  const QRLFS_Dump dump = Read_QRLFS(path);
  if (dump.status == QRLFS_Status::loaded) {
    // The count is bounded first, so the size is computed only for a count within the limit.
    if (dump.count > MAX_GEOMARK || size < QRLFS_File_Size(dump.count)) {
      finding("the dump listed a file it should have refused");
    }
    for (std::uint64_t i = 0; i < dump.count; ++i) {
      const std::uint8_t* record = data + 32 + 8 * dump.count + 255 * i;
      // X passes through 32 unsigned bits to regain its sign: four FF bytes give -1.
      if (std::memcmp(QRLFS[i].Name.data(), record, 32) != 0 ||
          static_cast<std::int32_t>(static_cast<std::uint32_t>(le(data + 32 + 8 * i, 4))) !=
              QRLFS[i].X) {
        finding("the dump loaded other bytes than the file's");
      }
    }
  }
  return 0;
}
