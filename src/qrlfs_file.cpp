/*
 * Writes the marks in Mark and MarkInfo to a mark file and reads mark files back, whole into QRLFS
 * or one record at a time. On disk a header with magic and count is followed by the coordinate
 * entries and then the text records, so the place of the records depends on the count. Read_QRLFS
 * checks the file, fills QRLFS, then writes its listing to output.log. Write_QRLFS builds a
 * temporary file beside the target and renames it over the target, so a failed write leaves the
 * older file as it was.
 */
#include "qrlfs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "io_ini.h"

std::array<QRLFS_Mark, MAX_GEOMARK> QRLFS{};

namespace {

// Little-endian stores and loads, byte by byte, whatever the host's order.
void put_le(std::span<unsigned char> out, std::uint64_t value) {
  // The span's length sets the width, and higher bytes are dropped: 0x0102 into four bytes gives
  // 02 01 00 00.
  for (unsigned char& byte : out) {
    byte = static_cast<unsigned char>(value & 0xFFU);
    value >>= 8;
  }
}

std::uint64_t get_le(std::span<const unsigned char> in) {
  std::uint64_t value = 0;
  for (std::size_t i = in.size(); i-- > 0;) value = (value << 8) | in[i];
  return value;
}

void put(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string hex(std::uint64_t value) {
  std::array<char, 16> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  return std::string(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// Reports a failed write with the system's reason; always false.
bool write_error(const std::filesystem::path& path, std::string_view what, int error) {
  const std::string line =
      path.string() + ": error: " + std::string(what) + ": " + std::strerror(error) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

// The mode a plain fopen would give a new file: 0666 less the umask.
mode_t default_file_mode() {
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Makes a finished rename survive a power cut; failing here loses nothing already written.
void sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the parts, one after the other, to a new temporary file in dir and
// flushes it to disk; the temporary file's name on success, empty (with errno
// set) on failure.
std::filesystem::path write_temporary(const std::filesystem::path& dir,
                                      std::initializer_list<std::span<const std::byte>> parts,
                                      std::string& what) {
  // In the target's own directory, so that the later rename stays within one file system.
  std::string name = (dir / ".qrlfs-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    what = "cannot create a file in " + dir.string();
    return {};
  }
  File file(::fdopen(fd, "wb+"));
  // mkstemp gives access to the owner only, hence fchmod. From here on ok guards the steps: with
  // no stream, no write is tried.
  bool ok = file != nullptr && ::fchmod(fd, default_file_mode()) == 0;
  if (!file) ::close(fd);
  for (const auto part : parts) {
    ok = ok && std::fwrite(part.data(), 1, part.size(), file.get()) == part.size();
  }
  // fflush hands the stream's bytes to the system and fsync takes them to the disk; both must come
  // before the rename, or a power cut could leave the final name on an incomplete file.
  ok = ok && std::fflush(file.get()) == 0 && ::fsync(fd) == 0;
  // fclose ends the stream even when it fails, so the File gives it up first and cannot close it
  // twice.
  ok = ok && std::fclose(file.release()) == 0;
  if (!ok) {
    // Closing and deleting may change errno, which the caller reports.
    const int error = errno;
    file.reset();
    FAT_Delete_Ini_File(name);
    errno = error;
    what = "cannot write the mark file";
    return {};
  }
  return name;
}

// Checks the header and the file's length; on success count and file_size
// describe a file that really holds count marks.
QRLFS_Status check_file(std::FILE* file, QRLFS_Dump& dump) {
  std::array<unsigned char, QRLFS_HEAD_SIZE> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  if (std::ferror(file) != 0) {  // a directory, say: it opens but cannot be read
    dump.error = errno;
    return QRLFS_Status::cannot_open;
  }
  // The magic is judged before the length, so a short file of another kind is bad_magic and not
  // truncated.
  if (got < QRLFS_MAGIC.size() || !std::equal(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), head.begin()))
    return QRLFS_Status::bad_magic;
  if (std::fseek(file, 0, SEEK_END) != 0) return QRLFS_Status::truncated;
  const long size = std::ftell(file);
  if (size < 0) return QRLFS_Status::truncated;
  dump.file_size = static_cast<std::uint64_t>(size);
  if (got < head.size()) return QRLFS_Status::truncated;
  dump.count = get_le(std::span(head).subspan(QRLFS_COUNT_OFFSET, 8));
  // Bounding the count first keeps a huge value out of the size computation below. A file longer
  // than its marks need still passes.
  if (dump.count > MAX_GEOMARK) return QRLFS_Status::too_many;
  if (dump.file_size < QRLFS_File_Size(dump.count)) return QRLFS_Status::truncated;
  return QRLFS_Status::listed;
}

// Reads size bytes at offset into a buffer of its own; empty when they cannot all be read.
std::vector<unsigned char> read_at(std::FILE* file, std::uint64_t offset, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, size, file) != size) {
    bytes.clear();
  }
  return bytes;
}

// Loads n checked marks into QRLFS; false when the file changed under the read.
bool load_marks(std::FILE* file, std::size_t n) {
  // read_at would return an empty buffer for size 0, which below means failure.
  if (n == 0) return true;
  put("Read Size " + std::to_string(n) + "\n");
  // Both tables are read before QRLFS changes, so a failed read leaves it as it was.
  const auto coords = read_at(file, QRLFS_HEAD_SIZE, QRLFS_ENTRY_SIZE * n);
  const auto records = read_at(file, QRLFS_Info_Offset(n), QRLFS_RECORD_SIZE * n);
  if (coords.empty() || records.empty()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto entry = std::span(coords).subspan(QRLFS_ENTRY_SIZE * i, QRLFS_ENTRY_SIZE);
    // Conversion from unsigned keeps the two's-complement bit pattern.
    QRLFS[i].X = static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(entry.first(4))));
    QRLFS[i].Y = static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(entry.subspan(4))));
    const auto record = std::span(records).subspan(QRLFS_RECORD_SIZE * i, QRLFS_RECORD_SIZE);
    std::memcpy(QRLFS[i].Name.data(), record.data(), 32);
    std::memcpy(QRLFS[i].Tel.data(), record.data() + 32, 31);
    std::memcpy(QRLFS[i].Info.data(), record.data() + 63, 192);
  }
  return true;
}

// The listing of the first n marks of QRLFS.
std::string listing(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const QRLFS_Mark& m = QRLFS[i];
    out += "Num=" + std::to_string(i) + "    X=" + std::to_string(m.X) +
           "      Y=" + std::to_string(m.Y) + "\nName=";
    out += field_text(m.Name);
    out += "\nTel=";
    out += field_text(m.Tel);
    out += "\nInfo=";
    out += field_text(m.Info);
    out += "\n\n";
  }
  return out;
}

}  // namespace

QRLFS_Dump Read_QRLFS(const std::filesystem::path& path) {
  QRLFS_Dump dump{QRLFS_Status::cannot_open};
  // Stays 0 unless the marks were all loaded, so a file that fails its checks still yields an
  // output.log, but an empty one; a file that cannot be opened or read returns earlier and leaves
  // output.log alone.
  std::size_t loaded = 0;
  {
    const File file = open_file(path, "rb");
    if (!file) {
      dump.error = errno;
      return dump;
    }
    dump.status = check_file(file.get(), dump);
    if (dump.status == QRLFS_Status::cannot_open) return dump;
    if (dump.status == QRLFS_Status::listed) {
      if (load_marks(file.get(), dump.count)) {
        loaded = dump.count;
      } else {
        dump.status = QRLFS_Status::truncated;
      }
    }
  }
  const std::string text = listing(loaded);
  File log = open_file("output.log", "wb+");
  // fclose counts too, since buffered bytes may fail only then.
  const bool ok = log && std::fwrite(text.data(), 1, text.size(), log.get()) == text.size() &&
                  std::fclose(log.release()) == 0;
  // A fault found in the mark file itself is not replaced by one of the log.
  if (!ok && dump.status == QRLFS_Status::listed) {
    dump.status = QRLFS_Status::cannot_list;
    dump.error = errno;
  }
  return dump;
}

std::vector<unsigned char> QRLFS_Head_And_Coords(std::span<const Mark_Coord> coords) {
  const std::uint64_t n = coords.size();
  // Zero-filled, so header bytes other than magic and count are 0.
  std::vector<unsigned char> bytes(QRLFS_Info_Offset(n), 0);
  const std::span<unsigned char> out(bytes);
  std::copy(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), out.begin());
  put_le(out.subspan(QRLFS_COUNT_OFFSET, 8), n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto entry = out.subspan(QRLFS_HEAD_SIZE + QRLFS_ENTRY_SIZE * i, QRLFS_ENTRY_SIZE);
    // Conversion to unsigned keeps the two's-complement bit pattern.
    put_le(entry.first(4), static_cast<std::uint32_t>(coords[i].X));
    put_le(entry.subspan(4, 4), static_cast<std::uint32_t>(coords[i].Y));
  }
  return bytes;
}

bool Write_QRLFS(const std::filesystem::path& path) {
  // MAP_GeoMark_ID is the index of the last mark: 2 means three marks, and MAX_GEOMARK - 1 is the
  // largest that fits.
  if (MAP_GeoMark_ID >= MAX_GEOMARK) return write_error(path, "too many marks", EINVAL);
  const std::size_t n = MAP_GeoMark_ID + 1;

  std::error_code ignored;
  // Only the message is given here: the old file stays until the rename replaces it.
  if (std::filesystem::exists(path, ignored) && !std::filesystem::is_directory(path, ignored)) {
    put("Delete old file.\n");
  }
  put("Writing to " + path.string() + "\n\n");
  put("Head offset=0x" + hex(QRLFS_HEAD_SIZE) + "\n");
  put("Info offset=0x" + hex(QRLFS_Info_Offset(n)) + "\n");
  put("Info size=0x" + hex(QRLFS_RECORD_SIZE * n) + "\n");
  std::fflush(stdout);

  const auto head = QRLFS_Head_And_Coords(std::span(Mark).first(n));
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  std::string what;
  // MarkInfo goes out as it lies in memory, so its layout must be that of the file's text records.
  const std::filesystem::path temporary = write_temporary(
      dir, {std::as_bytes(std::span(head)), std::as_bytes(std::span(MarkInfo).first(n))}, what);
  if (temporary.empty()) return write_error(path, what, errno);
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    FAT_Delete_Ini_File(temporary);
    return write_error(path, "cannot replace the mark file", error.value());
  }
  sync_directory(dir);
  return true;
}

bool Read_Custom_QRLFS(const std::filesystem::path& path, std::uint64_t index,
                       std::span<char, 32> name, std::span<char, 31> tel,
                       std::span<char, 192> info) {
  const File file = open_file(path, "rb");
  if (!file) return false;
  std::array<unsigned char, QRLFS_HEAD_SIZE> head{};
  if (std::fread(head.data(), 1, head.size(), file.get()) != head.size()) return false;
  if (!std::equal(QRLFS_MAGIC.begin(), QRLFS_MAGIC.end(), head.begin())) return false;
  const std::uint64_t n = get_le(std::span(head).subspan(QRLFS_COUNT_OFFSET, 8));
  if (index >= n) return false;
  // No file can be longer than a seek can reach; this also keeps the offset from overflowing.
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(LONG_MAX);
  // Dividing instead of multiplying keeps the test itself from overflowing; since index is below
  // n, the offset then fits a long as well.
  if (n > (kMaxOffset - QRLFS_HEAD_SIZE) / (QRLFS_ENTRY_SIZE + QRLFS_RECORD_SIZE)) return false;
  const std::uint64_t offset = QRLFS_Info_Offset(n) + QRLFS_RECORD_SIZE * index;
  std::array<char, QRLFS_RECORD_SIZE> record{};
  if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  if (std::fread(record.data(), 1, record.size(), file.get()) != record.size()) return false;
  const std::span<const char> bytes(record);
  // The three spans are touched only now, with the whole record read, so a false return leaves
  // them unchanged.
  std::copy_n(bytes.begin(), name.size(), name.begin());
  std::copy_n(bytes.begin() + 32, tel.size(), tel.begin());
  std::copy_n(bytes.begin() + 63, info.size(), info.begin());
  return true;
}
