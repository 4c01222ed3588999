/*
 * Loads a mark file whole, writes one, and fetches single marks without loading the rest.
 * QRLFS_Load opens the file and runs check_file, which bounds the count and leaves the stream just
 * after the header; only then may load_marks fill the tables. QRLFS_Write and
 * QRLFS_Head_And_Coords both take their header from head_of, so the two agree.
 * QRLFS_Read_As_Device parses nothing itself: it passes its stream through read_stream to the
 * reader in qrlfs_reader.h.
 */
#include "markfile/qrlfs_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "ini/io_ini.h"
#include "io/console.h"
#include "io/replace_file.h"
#include "markfile/listing.h"

namespace {

// Little-endian stores and loads, byte by byte, whatever the host's order.
void put_le(std::span<unsigned char> out, std::uint64_t value) {
  // The span's length sets the width and higher bytes are dropped: 0x0128 in four bytes becomes 28
  // 01 00 00.
  for (unsigned char& byte : out) {
    byte = static_cast<unsigned char>(value & 0xFFU);
    value >>= 8;
  }
}

std::uint64_t get_le(std::span<const unsigned char> in) {
  std::uint64_t value = 0;
  // Starts at the last, most significant byte; i is tested before it is lowered, so the unsigned
  // index stops after 0.
  for (std::size_t i = in.size(); i-- > 0;) value = (value << 8) | in[i];
  return value;
}

std::string hex(std::uint64_t value) {
  std::array<char, 16> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  return std::string(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// Reports a failed write with the system's reason; always false.
bool write_error(Diagnostics& messages, const std::filesystem::path& path, std::string_view what,
                 int error) {
  messages.add(File_Name(path), std::nullopt, Severity::error, "write",
               std::string(what) + ": " + std::strerror(error));
  return false;
}

// Checks the header and, where the file can seek, its length; on success
// count and file_size describe a file that holds count marks, and the file
// stands right after its header.
QRLFS_Status check_file(std::FILE* file, QRLFS_Dump& dump) {
  std::array<unsigned char, QRLFS_HEAD_SIZE> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  if (std::ferror(file) != 0) {  // a directory, say: it opens but cannot be read
    dump.error = errno;
    return QRLFS_Status::cannot_open;
  }
  // The length is tested first, so a four-byte file is bad_magic, while the five magic bytes alone
  // go on to be truncated.
  if (got < QRLFS_MAGIC.size() || !std::equal(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), head.begin()))
    return QRLFS_Status::bad_magic;
  dump.file_size = got;
  // A pipe cannot tell its length: whether it holds its marks shows as they are read.
  const bool seekable = std::fseek(file, 0, SEEK_END) == 0;
  if (seekable) {
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, static_cast<long>(got), SEEK_SET) != 0) {
      return QRLFS_Status::truncated;
    }
    dump.file_size = static_cast<std::uint64_t>(size);
  }
  // Tested only now, so that file_size is already set for QRLFS_Failure_Text to quote.
  if (got < head.size()) return QRLFS_Status::truncated;
  const auto zero = [](unsigned char byte) { return byte == 0; };
  dump.reserved_set = !std::all_of(head.begin() + 5, head.begin() + 16, zero) ||
                      !std::all_of(head.begin() + 24, head.end(), zero);
  dump.count = get_le(std::span(head).subspan(QRLFS_COUNT_OFFSET, 8));
  // This must come before the size test: a huge count could make 263 * count wrap round to a small
  // length that a short file would satisfy.
  if (dump.count > MAX_GEOMARK) return QRLFS_Status::too_many;
  // Extra bytes at the end are accepted: three marks need 821 bytes, so 820 are refused and 900
  // pass.
  if (seekable && dump.file_size < QRLFS_File_Size(dump.count)) return QRLFS_Status::truncated;
  return QRLFS_Status::loaded;
}

// Loads the n checked marks that follow the header straight into dump's
// tables; false (with the bytes there were counted) when the file ends
// before them.
bool load_marks(std::FILE* file, std::size_t n, QRLFS_Dump& dump) {
  dump.marks = Marks(n);
  const auto coords = std::as_writable_bytes(dump.marks.all_coords().first(n));
  const auto texts = std::as_writable_bytes(dump.marks.all_texts().first(n));
  // The structs have the file's layout, so the bytes go in with no parsing. With n of 0 both reads
  // ask for nothing and the load succeeds.
  std::size_t got = std::fread(coords.data(), 1, coords.size(), file);
  if (got == coords.size()) got += std::fread(texts.data(), 1, texts.size(), file);
  if (got < coords.size() + texts.size()) {
    // For a pipe, check_file could store only the header's length. With three marks announced and
    // 100 bytes after the header, this becomes 132.
    dump.file_size = QRLFS_HEAD_SIZE + got;
    return false;
  }
  if constexpr (std::endian::native != std::endian::little) {
    // Only coordinates are converted, as the texts are single bytes and read the same on every
    // host.
    for (Mark_Coord& coord : dump.marks.all_coords().first(n)) {
      const auto bytes = std::as_bytes(std::span(&coord, 1));
      std::array<unsigned char, QRLFS_ENTRY_SIZE> entry{};
      std::memcpy(entry.data(), bytes.data(), entry.size());
      // Conversion from unsigned keeps the two's-complement bit pattern.
      coord.X =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(std::span(entry).first(4))));
      coord.Y = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(get_le(std::span(entry).subspan(4))));
    }
  }
  // Set last, so that a short read leaves marks with a count of 0.
  dump.marks.set_count(n);
  return true;
}

}  // namespace

QRLFS_Dump QRLFS_Load(const std::filesystem::path& path) {
  QRLFS_Dump dump{QRLFS_Status::cannot_open};
  const File file = File_Open(path, "rb");
  if (!file) {
    dump.error = errno;
    return dump;
  }
  dump.status = check_file(file.get(), dump);
  if (dump.status == QRLFS_Status::loaded && !load_marks(file.get(), dump.count, dump)) {
    dump.status = QRLFS_Status::truncated;
  }
  return dump;
}

std::string QRLFS_Failure_Text(const QRLFS_Dump& dump) {
  const std::string count = std::to_string(dump.count);
  switch (dump.status) {
    case QRLFS_Status::loaded:
      return {};
    case QRLFS_Status::cannot_open:
      return std::string("cannot open: ") + std::strerror(dump.error);
    case QRLFS_Status::bad_magic:
      return "not a mark file (it does not start with \"QRLFS\")";
    case QRLFS_Status::too_many:
      return std::string("mark count ") + count + " is above the " + std::to_string(MAX_GEOMARK) +
             " a map can hold";
    case QRLFS_Status::truncated:
      // A header cut short never had its count read, so this message leaves the count out.
      if (dump.file_size < QRLFS_HEAD_SIZE) {
        return std::string("file is ") + std::to_string(dump.file_size) +
               " bytes, shorter than its 32-byte header";
      }
      return std::string("file is ") + std::to_string(dump.file_size) +
             " bytes, too short for its " + count + " marks";
    case QRLFS_Status::cannot_list:
      return std::string("cannot write the listing: ") + std::strerror(dump.error);
  }
  return "cannot be read";
}

namespace {

// The head of a mark file of n marks.
std::array<unsigned char, QRLFS_HEAD_SIZE> head_of(std::uint64_t n) {
  // Zero-filled, so the reserved bytes 5-15 and 24-31 need no write of their own.
  std::array<unsigned char, QRLFS_HEAD_SIZE> head{};
  std::copy(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), head.begin());
  put_le(std::span(head).subspan(QRLFS_COUNT_OFFSET, 8), n);
  return head;
}

}  // namespace

std::vector<unsigned char> QRLFS_Head_And_Coords(std::span<const Mark_Coord> coords) {
  const std::uint64_t n = coords.size();
  std::vector<unsigned char> bytes(QRLFS_Info_Offset(n), 0);
  const std::span<unsigned char> out(bytes);
  const auto head = head_of(n);
  std::copy(head.begin(), head.end(), out.begin());
  for (std::size_t i = 0; i < n; ++i) {
    // Mark 2 lies at 32 + 8 * 2 = 48, with X in bytes 48-51 and Y in 52-55.
    const auto entry = out.subspan(QRLFS_HEAD_SIZE + QRLFS_ENTRY_SIZE * i, QRLFS_ENTRY_SIZE);
    // Conversion to unsigned keeps the two's-complement bit pattern.
    put_le(entry.first(4), static_cast<std::uint32_t>(coords[i].X));
    put_le(entry.subspan(4, 4), static_cast<std::uint32_t>(coords[i].Y));
  }
  return bytes;
}

bool QRLFS_Write(const std::filesystem::path& path, const Marks& marks,
                 const std::function<void(std::string_view)>& print, Diagnostics& messages,
                 File_Descriptor* written) {
  const std::size_t n = marks.count();
  const auto coords = marks.coords();
  const auto texts = marks.texts();
  if (n == 0) {
    return write_error(messages, path, "no mark file holds " + std::to_string(n) + " marks",
                       EINVAL);
  }
  std::error_code ignored;
  // Nothing is deleted here: the old file stays until File_Replace puts the new one in its place.
  // The error_code form keeps a failed query from throwing, and it then counts as no old file.
  if (std::filesystem::is_regular_file(path, ignored)) {
    print("Delete old file.\n");
  }
  print("Writing to " + File_Name(path) + "\n\n");
  print("Head offset=0x" + hex(QRLFS_HEAD_SIZE) + "\n");
  // For three marks this offset is 0x38 (56) and the size below it 0x2fd (765).
  print("Info offset=0x" + hex(QRLFS_Info_Offset(n)) + "\n");
  print("Info size=0x" + hex(QRLFS_RECORD_SIZE * n) + "\n");

  const auto head = head_of(n);
  // On a little-endian machine the coordinate table already holds the file's bytes.
  std::vector<unsigned char> converted;
  auto coord_bytes = std::as_bytes(coords);
  if constexpr (std::endian::native != std::endian::little) {
    // coord_bytes is only a view, so converted is declared outside this block to live until
    // File_Replace returns.
    converted = QRLFS_Head_And_Coords(coords);
    coord_bytes = std::as_bytes(std::span(converted).subspan(QRLFS_HEAD_SIZE));
  }
  if (const auto failure =
          File_Replace(path, {std::as_bytes(std::span(head)), coord_bytes, std::as_bytes(texts)},
                       "the mark file", Links::follow, written)) {
    return write_error(messages, path, failure->what, failure->error);
  }
  return true;
}

bool QRLFS_Read_Texts(const std::filesystem::path& path, std::uint64_t index,
                      std::span<char, 32> name, std::span<char, 31> tel,
                      std::span<char, 192> info) {
  const File file = File_Open(path, "rb");
  return file && QRLFS_Read_Texts(file.get(), index, name, tel, info);
}

bool QRLFS_Read_Texts(std::FILE* file, std::uint64_t index, std::span<char, 32> name,
                      std::span<char, 31> tel, std::span<char, 192> info) {
  std::array<unsigned char, QRLFS_HEAD_SIZE> head{};
  if (std::fread(head.data(), 1, head.size(), file) != head.size()) return false;
  if (!std::equal(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), head.begin())) return false;
  const std::uint64_t n = get_le(std::span(head).subspan(QRLFS_COUNT_OFFSET, 8));
  if (index >= n) return false;
  // No file can be longer than a seek can reach; this also keeps the offset from overflowing.
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(LONG_MAX);
  // Dividing instead of multiplying keeps the test itself from overflowing. With a 32-bit long it
  // admits at most 8165336 marks; index is below n, so the whole record then ends within reach of
  // a seek.
  if (n > (kMaxOffset - QRLFS_HEAD_SIZE) / (QRLFS_ENTRY_SIZE + QRLFS_RECORD_SIZE)) return false;
  // Record 2 of three starts at 56 + 255 * 2 = 566 and ends at 821, where the file does.
  const std::uint64_t offset = QRLFS_Info_Offset(n) + QRLFS_RECORD_SIZE * index;
  // The record is read here first, so that a short read leaves the caller's fields untouched.
  std::array<char, QRLFS_RECORD_SIZE> record{};
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  if (std::fread(record.data(), 1, record.size(), file) != record.size()) return false;
  const std::span<const char> bytes(record);
  std::copy_n(bytes.begin(), name.size(), name.begin());
  std::copy_n(bytes.begin() + 32, tel.size(), tel.begin());
  std::copy_n(bytes.begin() + 63, info.size(), info.begin());
  return true;
}

namespace {

// The device reader's read callback over a stream whose mark file starts at base.
struct Stream_At {
  std::FILE* file;
  long base;
};
int read_stream(void* ctx, std::uint32_t offset, void* buf, std::uint32_t len) {
  const auto* at = static_cast<const Stream_At*>(ctx);
  // Compared before adding, so base + offset cannot pass LONG_MAX; base is not negative, as
  // QRLFS_Read_As_Device has checked.
  if (offset > static_cast<unsigned long>(LONG_MAX - at->base) ||
      std::fseek(at->file, at->base + static_cast<long>(offset), SEEK_SET) != 0) {
    return -1;
  }
  // A partial read counts as a failure, so 0 means that buf was filled.
  return std::fread(buf, 1, len, at->file) == len ? 0 : -1;
}

}  // namespace

bool QRLFS_Read_As_Device(std::FILE* file, std::uint32_t index, qrlfs_mark& mark) {
  // The reader's offsets count from this position, and at must live until both reader calls below
  // have returned.
  Stream_At at{file, std::ftell(file)};
  // A stream that cannot seek, such as a pipe, is refused here.
  if (at.base < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  // The reader takes a 32-bit size and 32-bit offsets. A stream standing at 100 in a 395-byte file
  // gives a size of 295, which is one mark.
  if (end < at.base || static_cast<unsigned long>(end - at.base) > UINT32_MAX) return false;
  qrlfs_reader reader;
  return qrlfs_open(&reader, read_stream, &at, static_cast<std::uint32_t>(end - at.base)) == 0 &&
         qrlfs_read_mark(&reader, index, &mark) == 0;
}
