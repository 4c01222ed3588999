// ini_view.h - a description read once and answered from memory.
//
// Every question gets exactly the answer Ini_Lookup_Integer /
// Ini_Lookup_Text (io_ini.h) would give on the same file, without
// reading it again: the loader asks thousands of questions, and each
// stateless lookup scans the file from its top.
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
// The work is split by concern: ini_view.cpp reads the file and answers
// questions, ini_view_lines.cpp counts lines, ini_view_order.cpp walks a map
// in order, and ini_view_names.cpp keeps the name index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ini/io_ini.h"
#include "io/huge_pages.h"

// n for a section named GeoMark<n>, n in plain decimal (no sign, no leading
// zero) within 64 bits: the name of mark n. nullopt for any other name.
std::optional<std::uint64_t> INI_Mark_Number(std::string_view name);

class Ini_View {
 public:
  // One entry, with where it stands (for messages).
  struct Entry {
    std::string_view section;  // the header it stands under
    std::string_view key;
    std::string_view value;
    std::size_t line;         // counted from 1
    std::size_t header_line;  // the line of its header
  };

  // A section header and its line.
  struct Header {
    std::string_view name;
    std::size_t line;
  };

  // Reads the description at path. A file that cannot be opened or read (a
  // directory, say), or that is larger than INI_FILE_MAX (a device that never
  // ends), gives a view that answers nothing, as the stateless lookups would
  // for a file they cannot open.
  explicit Ini_View(const std::filesystem::path& path);

  // False when the file could not be opened (or read); error() holds errno.
  bool opened() const { return opened_; }
  int error() const { return error_; }

  // The entry that answers (section, key): the first in file order whose
  // header starts with section and whose key starts with key. Null if none.
  // Questions about the same section in a row (as the loader asks them) reuse
  // the list of headers that match it.
  std::optional<Entry> find(std::string_view section, std::string_view key);

  // Same answers as Ini_Lookup_Integer and Ini_Lookup_Text; each
  // returns the entry that answered, if any.
  std::optional<Entry> read_int(std::string_view section, std::string_view key, std::int32_t& out);
  std::optional<Entry> read_char(std::string_view section, std::string_view key,
                                 std::span<char> dst);

  // Calls visit for every entry under the first header (in file order) that
  // starts with section, in file order.
  template <class Visit>
  void for_each_entry_of_first(std::string_view section, Visit visit) {
    if (section.empty()) return;
    ask(section);
    if (first_entries_complete_) {
      for (const Entry& entry : first_entries_) visit(entry);
    } else {
      walk_first(visit);
    }
  }

  // The line of the first header (in file order) that starts with section,
  // which is not empty.
  std::optional<std::size_t> header_line(std::string_view section);

  // Calls visit(name, where) for every header with a name, in no particular
  // order; quicker than a pass over the file. line_at(where) is the
  // header's line. visit may call only line_at.
  void for_each_named_header(const std::function<void(std::string_view, std::size_t)>& visit) const;
  std::size_t line_at(std::size_t where) const { return line_of(where); }

  // The same in name order, headers of one name in file order; builds the
  // name index first, and visit may ask any question.
  void for_each_header_by_name(const std::function<void(std::string_view, std::size_t)>& visit);

  // One header or entry line, for a pass over the whole file.
  struct Line {
    bool header;  // a header (name), or an entry (name = key, value)
    std::string_view name;
    std::string_view value;
    std::size_t number;      // counted from 1
    bool no_equals = false;  // neither: a line of text without '=' (name = the line)
  };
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

  // True when the headers that start with "MapInfo" or "GeoMark" are
  // [MapInfo] at most once and [GeoMark<n>] (INI_Mark_Number) with n
  // rising in file order, as in nearly every map: then no two of them share a name.
  bool in_order() const { return in_order_; }

  // The length of a value as it stands in the file, up to its line's end:
  // longer than the value itself when the line was cut at INI_LINE_MAX bytes.
  std::size_t full_length(std::string_view value) const;

  // The file's bytes.
  std::string_view bytes() const { return bytes_; }

 private:
  // A header as headers_ holds it: the offset of its line in the low bits,
  // the length of its name above them (kLongName: look the name up).
  static constexpr unsigned kOffsetBits = 26;
  static constexpr std::uint32_t kLongName = 63;
  static_assert(INI_FILE_MAX <= std::uint64_t{1} << kOffsetBits);
  static std::uint32_t offset_of(std::uint32_t header) {
    return header & ((1U << kOffsetBits) - 1);
  }
  // A header with its name's first 16 bytes, for sorting.
  struct Sort_Key {
    std::array<std::uint64_t, 2> key;
    std::uint32_t header;
  };
  // Puts headers_ in name order, then file order, once: only questions the
  // loader's order does not answer need it (see in_order_).
  void build_name_index();
  // The steps of the constructor: the file's bytes, with room behind them
  // for the index (false, with error_ set, when it cannot be read); the
  // line checkpoints; the headers.
  bool read(const std::filesystem::path& path);
  void index_lines(std::span<std::uint32_t> lines);
  void index_headers(std::span<std::uint32_t> headers);
  // The name of the header whose line starts at offset.
  std::string_view name_at(std::uint32_t offset) const;
  std::string_view name_of(std::uint32_t header) const {
    const std::uint32_t length = header >> kOffsetBits;
    if (length == kLongName) return name_at(offset_of(header));
    return {bytes_.data() + offset_of(header) + 1, length};
  }
  // The line number of the line that holds offset.
  std::size_t line_of(std::size_t offset) const;
  // Makes candidates_ the first header that starts with section and holds
  // an entry, found through the file's order when it tells it (see
  // in_order_), else through the name index, with the run of all of them.
  void ask(std::string_view section);
  // With the cursor past the last header in order: true, with no
  // candidates, when no header before it can start with section.
  bool known_absent(std::string_view section);
  // The same with every candidate found through the name index.
  void ask_all(std::string_view section);
  // Asks for section from the header at cursor_ when in_order_ shows that it
  // is the first candidate; false when it cannot tell.
  bool ask_in_order(std::string_view section);
  // A line: where it starts and its number (0 where not yet counted).
  struct Place {
    std::size_t offset;
    std::size_t line;
  };
  Place place_of(std::size_t offset) const;
  // Calls visit for each entry under the header at header, in file order,
  // while it returns true; false when visit stopped the walk. next, when
  // given and the walk was not stopped, is set to the next header line (or
  // the file's size).
  template <class Visit>
  bool walk_section(Place header, Visit visit, Place* next = nullptr) const;
  // Calls visit for every entry under the first candidate, which has more than kKeptEntries.
  void walk_first(const std::function<void(const Entry&)>& visit) const;
  // The offset of the first header line after the line at offset, or the file's size.
  std::size_t next_header(std::size_t offset) const;
  // The first entry under the header at offset whose key starts with key.
  std::optional<Entry> find_in(std::uint32_t offset, std::string_view key) const;
  // The stateless scan over the bytes, for the rare question no index serves.
  std::optional<Entry> scan(std::string_view section, std::string_view key) const;

  static constexpr std::size_t kBlock = 256;  // bytes between line-number checkpoints

  Huge_Buffer storage_;        // the whole file, then (nearly always) the index
  Huge_Buffer index_storage_;  // the index, when storage_ had no room for it
  std::string_view bytes_;     // the whole file, in storage_
  // Named headers, in file order until build_name_index() puts them by name, then offset.
  std::span<std::uint32_t> headers_;
  std::span<Sort_Key> keys_;        // room for the sort's keys; empty when they would take too much
  bool by_name_ = false;            // headers_ is the name index
  std::span<std::uint32_t> lines_;  // LFs before each block of kBlock bytes
  std::optional<std::string> asked_;  // the section last asked for
  // The first header that matches it and holds an entry (or, in order, the
  // one the file's order tells): the candidate that nearly always answers.
  std::vector<std::uint32_t> candidates_;
  // With the name index: for each header (in its order), what its section
  // holds, read when a run first reaches it (0 until then, and for a
  // section without entries): kAnyEntry when it holds an entry, and one bit
  // for the low three bits of each key's first byte. A section whose bits
  // lack a key's cannot hold it: a lookup passes it by without reading it.
  std::vector<std::uint8_t> key_bits_;
  static constexpr std::uint8_t kAnyEntry = 1U << 7;
  static std::uint8_t key_bit(std::string_view key) {
    return key.empty() ? kAnyEntry
                       : static_cast<std::uint8_t>(1U << (static_cast<unsigned char>(key[0]) & 7U));
  }
  // The bits of the header at index i of headers_, read on first use.
  std::uint8_t bits_at(std::size_t i);
  // The headers (by index in headers_) that start with the section asked
  // for, once the name index found them.
  std::size_t run_begin_ = 0, run_end_ = 0;
  // The first entry whose key starts with key in the sections of the run
  // after the first candidate, in file order.
  std::optional<Entry> find_after_first(std::string_view key);
  // The entries of the first of them, which nearly always answers, when it
  // holds no more than kKeptEntries; first_entries_complete_ tells whether they are all there.
  static constexpr std::size_t kKeptEntries = 32;
  std::vector<Entry> first_entries_;
  bool first_entries_complete_ = false;
  bool all_candidates_ = false;  // the run of all candidates is known, not just the first
  // See in_order(). Then the first header in file order that starts with
  // such a name is the one named exactly so, and the loader, asking for
  // sections in file order, finds each at cursor_ without the name index.
  bool in_order_ = true;
  Place cursor_{0, 0};  // a header line: where the next section asked for should stand
  // Whether a header named name keeps in_order_, after the headers before it.
  bool keeps_order(std::string_view name);
  bool order_map_info_ = false;                   // [MapInfo] came
  std::optional<std::uint64_t> order_last_mark_;  // the highest n of [GeoMark<n>] that came
  // What the cursor went past: [MapInfo], and the highest n of [GeoMark<n>].
  bool passed_map_info_ = false;
  std::optional<std::uint64_t> passed_mark_;
  bool opened_ = false;
  int error_ = 0;
};
