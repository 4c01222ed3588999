// ini_view.h - a description read once and answered from memory.
//
// Every question gets exactly the answer a scan of the file from its top
// would give under the rules of io_ini.h, the first matching entry in file
// order, without reading it again: the loader asks thousands of questions.
// The tests hold it against such scans (tests/reference/stateless.h).
//
// Memory stays within three times the file for any content: the file's
// bytes, then in the same region (huge-page memory when large) four bytes for
// each header with a name, a line-number checkpoint for each 256 bytes, and
// a 24-byte key a header for sorting them when they are few. Entries are not
// stored, but for those of the section last asked about (at most
// kKeptEntries); a question reads the lines of the sections that may answer
// it. A map whose sections stand in order (in_order()) is so read once from
// its top, as the loader asks for its sections one after another; other
// questions build the name index (the headers sorted by name) once, when
// they first need it.
//
// The work is split by concern, each depending only on those before it:
// ini_text.h holds the bytes and counts lines, ini_headers.h keeps the
// headers and the name index, ini_order.h walks a map in order, and
// ini_view.cpp answers questions with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "ini/ini_entry.h"
#include "ini/io_ini.h"

class Ini_View {
 public:
  using Entry = Ini_Entry;
  using Header = Ini_Header;
  using Line = Ini_Text_Line;

  // Reads the file at path, fast for the sections of scheme. A file that
  // cannot be opened or read (a directory, say), or that is larger than
  // INI_FILE_MAX (a device that never ends), gives a view that answers
  // nothing, as a scan of a file that cannot be opened would.
  Ini_View(const std::filesystem::path& path, const Ini_Scheme& scheme);
  ~Ini_View();
  Ini_View(Ini_View&&) noexcept;
  Ini_View& operator=(Ini_View&&) noexcept;

  // False when the file could not be opened (or read); error() holds errno.
  bool opened() const;
  int error() const;

  // Memory behind the description's bytes and the view's index that the view
  // never uses, for a reader's own records while the view lives: it shares
  // the region's pages, most often one huge page already touched, so that
  // filling it costs no page fault. Empty when there is none.
  std::span<char> spare_room();

  // The entry that answers (section, key): the first in file order whose
  // header starts with section and whose key starts with key. Null if none.
  // Questions about the same section in a row (as the loader asks them) reuse
  // the list of headers that match it.
  std::optional<Entry> find(std::string_view section, std::string_view key);

  // The answer to (section, key) as an integer (Ini_Integer; INI_NO_VALUE
  // without one) or as a text (Ini_Store_Text; dst[0] a CR without one, as
  // for an empty value); each returns the entry that answered, if any.
  std::optional<Entry> read_int(std::string_view section, std::string_view key, std::int32_t& out);
  std::optional<Entry> read_char(std::string_view section, std::string_view key,
                                 std::span<char> dst);

  // Calls visit for every entry under the first header (in file order) that
  // starts with section, in file order.
  void for_each_entry_of_first(std::string_view section,
                               const std::function<void(const Entry&)>& visit);
  // The same entries, when the view holds them all (as it does for the
  // section asked last, when it has at most a few dozen); nullopt when it
  // does not, and for_each_entry_of_first reads them from the file.
  std::optional<std::span<const Entry>> held_entries_of_first(std::string_view section);

  // The line of the first header (in file order) that starts with section,
  // which is not empty.
  std::optional<std::size_t> header_line(std::string_view section);

  // Calls visit(name, where) for every header with a name, in no particular
  // order; quicker than a pass over the file. line_at(where) is the
  // header's line. visit may call only line_at.
  void for_each_named_header(const std::function<void(std::string_view, std::size_t)>& visit) const;
  std::size_t line_at(std::size_t where) const;

  // The same in name order, headers of one name in file order; builds the
  // name index first, and visit may ask any question.
  void for_each_header_by_name(const std::function<void(std::string_view, std::size_t)>& visit);

  // Calls visit for every header and entry line, and every other line of
  // text but comments, in file order.
  void for_each_line(const std::function<void(const Line&)>& visit) const;

  // The line of the first header (in file order) named exactly name; builds
  // the name index first.
  std::optional<std::size_t> exact_header_line(std::string_view name);

  // Calls visit(name, where, first) for every header that repeats the name
  // of an earlier one, with where the first stands (see line_at); builds the
  // name index first.
  void for_each_repeated_header(
      const std::function<void(std::string_view, std::size_t, std::size_t)>& visit);

  // True when the headers that start with the scheme's names are its single
  // section at most once and numbered ones (INI_Section_Number) with n
  // rising in file order, as in nearly every map: then no two of them share a name.
  bool in_order() const;
  // True when every named header of the file answered, through the file's
  // order, the section asked of it, each header once: then the file holds
  // no header but the sections asked for, none twice.
  bool every_header_asked() const;

  // The length of a value as it stands in the file, up to its line's end:
  // longer than the value itself when the line was cut at INI_LINE_MAX bytes.
  std::size_t full_length(std::string_view value) const;

  // The file's bytes.
  std::string_view bytes() const;

 private:
  struct State;  // ini_view.cpp
  std::unique_ptr<State> state_;
};
