// The whole conversion: a description in, a mark file out; the file must be
// the exact image of the tables, and every record must read back as written.
#include <array>
#include <cstring>
#include <string>

#include "reference/front.h"
#include "fuzz_support.h"
#include "ini/io_ini.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

std::string read_whole(const std::filesystem::path& path) {
  const File file = File_Open(path, "rb");
  if (!file) finding("cannot read the mark file back");
  std::string bytes;
  std::array<char, 65536> chunk;
  while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
    bytes.append(chunk.data(), got);
  }
  return bytes;
}

// Little-endian bytes to a number, taken from the last byte down: 02 01 gives 1, then 1 * 256 + 2
// = 258. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the
// higher bits.
std::uint64_t le(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto description = scratch_dir() / "map.ini";
  const auto output = scratch_dir() / "map.ini.qrl";
  write_input(description, data, size);
  // The tables are globals and the fuzzer calls this function many times in one process, so marks
  // of an earlier input must be cleared before the load.
  reset_tables();
  Load_Map_IniFile(description);
  // A refused description is a valid outcome; only accepted ones go on to be written and compared.
  if (onError) return 0;
  if (MAP_GeoMark_ID >= MAX_GEOMARK) finding("MAP_GeoMark_ID past the tables");
  if (!Write_QRLFS(output)) finding("the mark file could not be written");

  // MAP_GeoMark_ID is the highest index, not a count: 0 means one mark. The check above keeps the
  // loop's indexes inside the tables.
  const std::uint64_t n = MAP_GeoMark_ID + 1;
  const std::string file = read_whole(output);
  if (file.size() != QRLFS_File_Size(n)) finding("wrong file size");
  if (file.compare(0, 5, "QRLFS") != 0 || le(std::string_view(file).substr(16, 8)) != n) {
    finding("wrong head");
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    // Coordinates follow the 32-byte head, eight bytes a mark: mark 2 is at bytes 48 to 55, X in
    // the first four and Y in the last four.
    const std::string_view entry = std::string_view(file).substr(32 + 8 * i, 8);
    if (static_cast<std::int32_t>(static_cast<std::uint32_t>(le(entry.substr(0, 4)))) !=
            Mark[i].X ||
        static_cast<std::int32_t>(static_cast<std::uint32_t>(le(entry.substr(4, 4)))) !=
            Mark[i].Y) {
      finding("coordinates differ");
    }
    std::array<char, 32> name;
    std::array<char, 31> tel;
    std::array<char, 192> info;
    if (!Read_Custom_QRLFS(output, i, name, tel, info)) finding("a record does not read back");
    // Whole fields are compared, so bytes after the NUL must match too.
    if (std::memcmp(name.data(), MarkInfo[i].Name.data(), name.size()) != 0 ||
        std::memcmp(tel.data(), MarkInfo[i].Tel.data(), tel.size()) != 0 ||
        std::memcmp(info.data(), MarkInfo[i].Info.data(), info.size()) != 0) {
      finding("a record reads back differently");
    }
    // A text as long as its field leaves no room for the terminator: a 32-byte name holds at most
    // 31 bytes of text.
    if (Mark_Field_Text(name).size() == name.size() || Mark_Field_Text(tel).size() == tel.size() ||
        Mark_Field_Text(info).size() == info.size()) {
      finding("a text field without its NUL");
    }
  }
  std::array<char, 32> name;
  std::array<char, 31> tel;
  std::array<char, 192> info;
  // Valid indexes run from 0 to n - 1, so n is the first one the reader must refuse.
  if (Read_Custom_QRLFS(output, n, name, tel, info)) finding("a record past the count reads");
  reset_tables();
  return 0;
}
