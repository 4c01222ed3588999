/*
 * Fills the global tables from values returned by the core, and builds core values back from them.
 * Load_Map_IniFile copies a loaded map into Mark, MarkInfo and the settings; Write_QRLFS reads
 * Mark, MarkInfo and MAP_GeoMark_ID, so it writes whatever the last load or a test left there.
 * Read_QRLFS fills a table of its own, QRLFS, and touches none of the others. The remaining
 * functions forward their arguments.
 */
#include "reference/front.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "io/console.h"
#include "io/diagnostics.h"
#include "io/replace_file.h"
#include "markfile/listing.h"
#include "reference/stateless.h"

std::array<Mark_Coord, MAX_GEOMARK> Mark{};
std::array<Mark_Text, MAX_GEOMARK> MarkInfo{};
Map_Settings MyMap{};
std::uint64_t MAP_GeoMark_ID = 0;
bool onError = false;
std::array<QRLFS_Entry, MAX_GEOMARK> QRLFS{};

void Load_Map_IniFile(const std::filesystem::path& path) {
  const Map map = Map_Load(path);
  // The marks the load wrote: those it counted and the one that ended them.
  const std::size_t written = std::min<std::size_t>(map.count() + 1, MAX_GEOMARK);
  // The cap matters when the table is full: no further mark ended the list, and count() + 1 would
  // run past the arrays.
  std::copy_n(map.marks.all_coords().begin(), written, Mark.begin());
  std::copy_n(map.marks.all_texts().begin(), written, MarkInfo.begin());
  MyMap = map.settings;
  // The index of the last mark, not a count: 3 marks give 2. With no marks the unsigned
  // subtraction wraps to the largest value, which Write_QRLFS reads back as none.
  MAP_GeoMark_ID = map.count() - 1;
  onError = map.error;
}

bool Write_QRLFS(const std::filesystem::path& path) {
  Diagnostics messages;
  // Undoes the minus one of the load: 2 gives 3 marks. A wrapped value is not below MAX_GEOMARK
  // and gives 0, where adding 1 unconditionally would rely on a second wrap.
  const std::size_t n = MAP_GeoMark_ID < MAX_GEOMARK ? MAP_GeoMark_ID + 1 : 0;
  Marks marks;
  std::copy_n(Mark.begin(), n, marks.all_coords().begin());
  std::copy_n(MarkInfo.begin(), n, marks.all_texts().begin());
  marks.set_count(n);
  const bool written = QRLFS_Write(path, marks, Console_Out, messages);
  messages.print();
  return written;
}

QRLFS_Dump Read_QRLFS(const std::filesystem::path& path) {
  QRLFS_Dump dump = QRLFS_Load(path);
  // Returning here leaves QRLFS with the marks of the previous successful load.
  if (dump.status != QRLFS_Status::loaded) return dump;
  // Entries from count() on keep what an earlier, longer file put there, so the count in the
  // returned dump is what bounds the valid ones.
  for (std::size_t i = 0; i < dump.marks.count(); ++i) {
    const Mark_Coord& at = dump.marks.coords()[i];
    const Mark_Text& text = dump.marks.texts()[i];
    QRLFS[i] = QRLFS_Entry{text.Name, text.Tel, text.Info, at.X, at.Y};
  }
  // A listing that fails changes only the status and error: QRLFS is already filled, and the dump
  // still carries its marks.
  if (const auto failure =
          QRLFS_Write_Listing(dump.marks, "output.log", Links::replace, Console_Out)) {
    dump.status = QRLFS_Status::cannot_list;
    dump.error = failure->error;
  }
  return dump;
}

void FAT_Read_Ini_File_Int(const std::filesystem::path& path, std::string_view section,
                           std::string_view key, std::int32_t& out) {
  Ini_Lookup_Integer(path, section, key, out);
}

void FAT_Read_Ini_File_Char(const std::filesystem::path& path, std::string_view section,
                            std::string_view key, std::span<char> dst) {
  Ini_Lookup_Text(path, section, key, dst);
}

std::int32_t my_atoi(std::string_view text) {
  return Ini_Integer(text);
}

bool comp_str(std::string_view stored, std::string_view wanted) {
  return Ini_Prefix_Matches(stored, wanted);
}

void INI_FixName(std::span<const char> src, std::span<char> dst) {
  Ini_Copy_Field(src, dst);
}

bool FAT_Delete_Ini_File(const std::filesystem::path& path) {
  std::error_code error;
  // The overload with an error code reports a failure as false instead of throwing.
  return std::filesystem::remove(path, error);
}

bool Read_Custom_QRLFS(const std::filesystem::path& path, std::uint64_t index,
                       std::span<char, 32> name, std::span<char, 31> tel,
                       std::span<char, 192> info) {
  return QRLFS_Read_Texts(path, index, name, tel, info);
}

bool Read_Custom_QRLFS(std::FILE* file, std::uint64_t index, std::span<char, 32> name,
                       std::span<char, 31> tel, std::span<char, 192> info) {
  return QRLFS_Read_Texts(file, index, name, tel, info);
}
