/*
 * Opens a ZIP archive lying in memory by giving minizip a set of file callbacks that read from a
 * string view, then inflates single entries from it. Opening walks the directory once, filling the
 * names and, index for index, each entry's place; inflating looks a name up and jumps to the place
 * with the same index. The XML path is a thin layer that feeds inflated pieces to a reader. The
 * inflated-byte count is shared by all entries and returns to zero only on opening.
 */
#include "import/zip_entries.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "io/console.h"

// The archive's bytes, as minizip's file functions read them, and the archive opened on them.
struct Zip_Entries::Source {
  std::string_view bytes;
  std::size_t at = 0;
  unzFile archive = nullptr;
  std::vector<unz64_file_pos> places;  // of each entry, in names' order

  // minizip's close calls back into this object, which works because the members outlive the
  // destructor's body.
  ~Source() {
    if (archive) unzClose(archive);
  }
};

namespace {

using Source = Zip_Entries::Source;

// The longest entry name read in full: a workbook's or a KMZ's are short.
constexpr std::size_t kLongestName = 1024;
constexpr std::size_t kPiece = std::size_t{64} << 10;

extern "C" {
// The opaque pointer is the Source itself and doubles as the stream handed to the other callbacks.
voidpf source_open(voidpf opaque, const void*, int) {
  static_cast<Source*>(opaque)->at = 0;
  return opaque;
}
// Gives what is left when less remains than asked: at 90 of 100 bytes, a request for 64 copies 10.
// The subtraction cannot wrap because at never passes the size, which source_seek upholds.
uLong source_read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& source = *static_cast<Source*>(stream);
  const std::size_t count = std::min<std::size_t>(size, source.bytes.size() - source.at);
  if (count > 0) std::memcpy(buffer, source.bytes.data() + source.at, count);
  source.at += count;
  return static_cast<uLong>(count);
}
uLong source_write(voidpf, voidpf, const void*, uLong) {
  return 0;
}
ZPOS64_T source_tell(voidpf, voidpf stream) {
  return static_cast<Source*>(stream)->at;
}
long source_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& source = *static_cast<Source*>(stream);
  const std::size_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                           : origin == ZLIB_FILEFUNC_SEEK_CUR ? source.at
                                                              : source.bytes.size();
  // Compares with the room left rather than adding first, so a huge offset cannot overflow. At 90
  // of 100 bytes, 20 onward is refused and the position stays 90.
  if (offset > source.bytes.size() - base) return -1;
  source.at = base + static_cast<std::size_t>(offset);
  return 0;
}
int source_close(voidpf, voidpf) {
  return 0;
}
int source_error(voidpf, voidpf) {
  return 0;
}
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr needs the complete Source to
// delete it.
Zip_Entries::Zip_Entries() = default;

bool Zip_Entries::open(std::string_view bytes, std::string& why) {
  // Replacing the old Source closes its archive. The new one lives on the heap, so the address
  // minizip keeps stays valid.
  source_ = std::make_unique<Source>();
  names_.clear();
  inflated_ = 0;
  Source& source = *source_;
  source.bytes = bytes;
  zlib_filefunc64_def functions{source_open, source_read,  source_write, source_tell,
                                source_seek, source_close, source_error, &source};
  source.archive = unzOpen2_64("", &functions);
  unz_global_info64 global{};
  if (!source.archive || unzGetGlobalInfo64(source.archive, &global) != UNZ_OK) {
    why = "cannot read it as a ZIP archive: its directory of entries is missing or broken";
    return false;
  }
  // Checked before the walk, so a refused archive leaves no names behind.
  if (global.number_entry > kMostEntries) {
    why = "the archive holds " + std::to_string(global.number_entry) +
          " entries: a workbook or a KMZ holds a few dozen, and at most " +
          std::to_string(kMostEntries) + " are read";
    return false;
  }
  for (int status = unzGoToFirstFile(source.archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(source.archive)) {
    std::array<char, kLongestName + 1> name{};
    unz_file_info64 info{};
    unz64_file_pos place{};
    if (status != UNZ_OK ||
        unzGetCurrentFileInfo64(source.archive, &info, name.data(), name.size(), nullptr, 0,
                                nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(source.archive, &place) != UNZ_OK) {
      why = "cannot read it as a ZIP archive: its directory of entries is missing or broken";
      return false;
    }
    // size_filename is the full length even when the buffer held less: a name of 1500 bytes is
    // kept as its first 1024.
    names_.emplace_back(name.data(), std::min<std::size_t>(info.size_filename, kLongestName));
    source.places.push_back(place);
  }
  return true;
}

Zip_Entries::~Zip_Entries() = default;

bool Zip_Entries::has(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool Zip_Entries::read_xml(std::string_view name, Xml_Reader& reader, std::string& why) {
  // An empty why after a false result tells the caller that the XML, not the archive, was at
  // fault.
  why.clear();
  if (!inflate(
          name, [&reader](std::string_view piece) { return reader.feed(piece, false); }, why)) {
    return false;
  }
  // Ends the input. A reader that stopped early also gets here, since inflate() counts that as
  // success; read() then tells a satisfied handler from refused XML.
  reader.feed({}, true);
  return reader.read();
}

bool Zip_Entries::inflate(std::string_view name, const std::function<bool(std::string_view)>& piece,
                          std::string& why) {
  // The first of several equal names wins. With no archive opened the names are empty, so source_
  // is not dereferenced below.
  const auto found = std::find(names_.begin(), names_.end(), name);
  const std::string quoted = Console_Quote(name);
  if (found == names_.end()) {
    why = "the archive holds no " + quoted;
    return false;
  }
  Source& source = *source_;
  unz_file_info64 info{};
  if (unzGoToFilePos64(source.archive,
                       &source.places[static_cast<std::size_t>(found - names_.begin())]) !=
          UNZ_OK ||
      unzGetCurrentFileInfo64(source.archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
          UNZ_OK) {
    why = "the archive's entry " + quoted + " cannot be found where its directory says";
    return false;
  }
  // Bit 0 of a ZIP entry's flags marks encryption.
  if ((info.flag & 1) != 0) {
    why = "the archive's entry " + quoted + " is encrypted: save the file without a password";
    return false;
  }
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    why = "the archive's entry " + quoted + " is packed by a method other than deflate (" +
          std::to_string(info.compression_method) + "): save the file again with the usual one";
    return false;
  }
  if (unzOpenCurrentFile(source.archive) != UNZ_OK) {
    why = "the archive's entry " + quoted + " is broken: its header cannot be read";
    return false;
  }
  // An archive of 1 MiB may give 64 + 64 = 128 MiB over all its entries.
  const std::size_t most = kMostInflated(source.bytes.size());
  std::string buffer(kPiece, '\0');
  bool wanted = true;
  int read = 0;
  while (wanted && (read = unzReadCurrentFile(source.archive, buffer.data(),
                                              static_cast<unsigned>(buffer.size()))) > 0) {
    // Counted before the piece is handed on, so the one that crosses the cap never reaches the
    // callback.
    inflated_ += static_cast<std::size_t>(read);
    if (inflated_ > most) {
      unzCloseCurrentFile(source.archive);
      why =
          "the archive's entries inflate to more than 64 times its size plus 64 MiB, more "
          "than any map's file does (a ZIP bomb?)";
      return false;
    }
    // The view is good only during the call: the next read overwrites the buffer.
    wanted = piece(std::string_view(buffer.data(), static_cast<std::size_t>(read)));
  }
  // The CRC is checked only when the entry was read to its end.
  const int closed = unzCloseCurrentFile(source.archive);
  if (read < 0 || (wanted && closed != UNZ_OK)) {
    why = "the archive's entry " + quoted + " is broken: " +
          (read < 0 ? "its data cannot be inflated" : "its data do not match their checksum");
    return false;
  }
  return true;
}
