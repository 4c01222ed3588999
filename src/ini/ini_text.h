// ini_text.h - a description's bytes in memory, with its line numbers at hand.
//
// Private to Ini_View (ini_view.h). Reads the whole file once into a region
// with room behind the bytes for the view's index, counts its lines once (a
// checkpoint each kBlock bytes), and reads sections and lines out of the
// bytes. It knows nothing of which sections a map asks for, or their order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ini/ini_entry.h"
#include "ini/ini_line.h"
#include "io/huge_pages.h"

class Ini_Text {
 public:
  // A line: where it starts and its number (0 where not yet counted).
  struct Place {
    std::size_t offset;
    std::size_t line;
  };
  // A header's word (see Ini_Headers) with its name's first 16 bytes, for sorting.
  struct Sort_Key {
    std::array<std::uint64_t, 2> key;
    std::uint32_t header;
  };

  // Reads the description at path. A file that cannot be opened or read,
  // or that is larger than INI_FILE_MAX, holds no bytes.
  explicit Ini_Text(const std::filesystem::path& path);

  // False when the file could not be opened (or read); error() holds errno.
  bool opened() const { return opened_; }
  int error() const { return error_; }
  std::string_view bytes() const { return bytes_; }

  // Room for the header index, in the region behind the bytes: a word for
  // each header with a name, and a Sort_Key each when they are few enough
  // for the file's size (else none).
  std::span<std::uint32_t> header_room() const { return header_room_; }
  std::span<Sort_Key> key_room() const { return key_room_; }
  // The region's room behind the index, which nothing here uses (see Ini_View::spare_room).
  std::span<char> spare_room() const { return spare_room_; }

  // The line number of the line that holds offset.
  std::size_t line_of(std::size_t offset) const;
  Place place_of(std::size_t offset) const { return {offset, line_of(offset)}; }
  // The offset of the first header line after the line at offset, or the file's size.
  std::size_t next_header(std::size_t offset) const;
  // The length of a value as it stands in the file, up to its line's end.
  std::size_t full_length(std::string_view value) const;
  // The name of the header whose line starts at offset.
  std::string_view name_at(std::size_t offset) const;

  // Calls visit for each entry under the header at header, in file order,
  // while it returns true; false when visit stopped the walk. next, when
  // given and the walk was not stopped, is set to the next header line (or
  // the file's size).
  template <class Visit>
  bool walk_section(Place header, Visit visit, Place* next = nullptr) const;
  // The first entry under the header at offset whose key starts with key.
  std::optional<Ini_Entry> find_in(std::size_t offset, std::string_view key) const;
  // The stateless scan over the bytes, for the rare question no index serves.
  std::optional<Ini_Entry> scan(std::string_view section, std::string_view key) const;
  // Calls visit for every header and entry line, and every other line of
  // text but comments, in file order.
  void for_each_line(const std::function<void(const Ini_Text_Line&)>& visit) const;

 private:
  static constexpr std::size_t kBlock = 256;  // bytes between line-number checkpoints

  bool read(const std::filesystem::path& path);
  void index_lines(std::span<std::uint32_t> lines);

  Huge_Buffer storage_;             // the whole file, then (nearly always) the index
  Huge_Buffer index_storage_;       // the index, when storage_ had no room for it
  std::string_view bytes_;          // the whole file, in storage_
  std::span<std::uint32_t> lines_;  // LFs before each block of kBlock bytes
  std::span<std::uint32_t> header_room_;
  std::span<Sort_Key> key_room_;
  std::span<char> spare_room_;
  bool opened_ = false;
  int error_ = 0;
};

template <class Visit>
bool Ini_Text::walk_section(Place header, Visit visit, Place* next) const {
  if (next != nullptr) *next = {bytes_.size(), 0};
  const std::size_t lf = bytes_.find('\n', header.offset);
  if (lf == std::string_view::npos) return true;  // a header on the last line has no entries
  const std::string_view name = name_at(header.offset);
  Ini_Line_Reader reader(bytes_.substr(lf + 1), header.line);
  while (const auto line = reader.next()) {
    if (line->starts_with('[')) {  // the next section
      if (next != nullptr) {
        *next = {static_cast<std::size_t>(line->data() - bytes_.data()), reader.line_number()};
      }
      break;
    }
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::entry &&
        !visit(Ini_Entry{name, parsed.name, parsed.value, reader.line_number(), header.line})) {
      return false;
    }
  }
  return true;
}
