/*
 * Gets the marks for one side of a comparison from a mark file or a description, and turns
 * oddities in a loaded mark file into warnings. The path is tried as a mark file first, and only a
 * wrong magic sends it on to the description loader. Either way the marks are moved out to the
 * caller.
 */
#include "cli/mark_input.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "export/text_fields.h"
#include "io/file.h"
#include "map/map.h"

void Cli_Report_Damage(const QRLFS_Dump& loaded, const std::string& path, Diagnostics& messages) {
  const auto texts = loaded.marks.texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (const Mark_Field& named : MARK_FIELDS) {
      const std::span<const char> field = named.in(texts[i]);
      // One NUL anywhere in the field is enough to end its text, so only a field filled to its
      // last byte is reported: one of 16 bytes is said to be read as its first 15.
      if (std::string_view(field.data(), field.size()).find('\0') != std::string_view::npos)
        continue;
      const std::string_view key = named.name;
      messages.add_lazily(path, std::nullopt, Severity::warning, "texts without their end", [&] {
        return Export_Mark_Warning(
            i, std::string(key) + " fills its " + std::to_string(field.size()) +
                   " bytes without the NUL that ends it: read as its first " +
                   std::to_string(field.size() - 1) + ", as the device reads it");
      });
    }
  }
  const std::uint64_t size = QRLFS_File_Size(loaded.count);
  // Compares with the size that the record count accounts for; a file that is shorter gets no
  // warning here.
  if (loaded.file_size > size) {
    messages.add(path, std::nullopt, Severity::warning, "bytes after the marks",
                 std::to_string(loaded.file_size - size) +
                     " bytes after the last record, which no reader reads");
  }
  if (loaded.reserved_set) {
    messages.add(path, std::nullopt, Severity::warning, "header",
                 "header bytes that are zero in a mark file (5 to 15, 24 to 31) are not");
  }
}

std::optional<Marks> Cli_Read_Diff_Side(const std::string& path, Diagnostics& messages) {
  QRLFS_Dump loaded = QRLFS_Load(File_Path(path));
  if (loaded.status == QRLFS_Status::loaded) {
    Cli_Report_Damage(loaded, path, messages);
    return std::move(loaded.marks);
  }
  // Any other failure stops here, so that a mark file that cannot be loaded is not parsed as a
  // description.
  if (loaded.status != QRLFS_Status::bad_magic) {
    messages.add(path, std::nullopt, Severity::error, "unreadable", QRLFS_Failure_Text(loaded));
    return std::nullopt;
  }
  Map map = Map_Load(File_Path(path), &messages);
  // Map_Load was handed messages, so no second error is added here.
  if (map.error) return std::nullopt;
  return std::move(map.marks);
}
