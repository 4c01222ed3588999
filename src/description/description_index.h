// description_index.h - every question the loader can ask of a description,
// answered in one scan.
//
// The loader asks each key of [MapInfo], then each key of [GeoMark0],
// [GeoMark1], ... (description.h). Under the rules of ini/io_ini.h a
// question (section, key) is answered by the first entry in file order whose
// header starts with section and whose key starts with key. A header
// "GeoMark<digits>..." starts with the name of mark n exactly when n's
// decimal digits begin its digits, so it can answer at most four marks below
// MAX_GEOMARK: their numbers are its first one to four digits. The scan
// files each entry under the sections its header can answer and keeps the
// first for each key: the answer, as the file's order gives it, with no
// question ever read twice.
//
// Beside the answers the index keeps what the load's report asks of the
// file: the first header named exactly after each section, the first that
// holds any entry, the entries that repeat a key in a section named exactly,
// and whether the headers stand in order. Memory: the document (at most
// three times the file), 56 bytes a mark section in its room (touched only
// as far as the file names marks), and at most a few repeated keys a section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "description/description.h"
#include "ini/ini_document.h"
#include "io/diagnostics.h"

class Description_Index {
 public:
  // Reads and scans the description at path.
  explicit Description_Index(const std::filesystem::path& path);

  const Ini_Document& document() const { return document_; }
  bool opened() const { return document_.opened(); }
  int error() const { return document_.error(); }
  std::string_view bytes() const { return document_.bytes(); }

  // A section asked for: 0 for [MapInfo], 1 + n for [GeoMark<n>].
  static constexpr std::size_t kMapSection = 0;
  static constexpr std::size_t mark_section(std::size_t mark) { return mark + 1; }
  // The section named name, when the loader can ask for it.
  static std::optional<std::size_t> section_named(std::string_view name);

  // The entry that answers key k (in DESCRIPTION_MAP_KEYS for [MapInfo],
  // else in DESCRIPTION_MARK_KEYS) of section, if any.
  struct Answer {
    std::string_view key, value;  // views into bytes()
    std::size_t offset;           // where the entry's line starts
    bool as_asked;                // its header and key are exactly the ones asked
    bool named_section;           // its header is named exactly after the section
    // What a report looks at (nearly no value is): an integer of ten bytes
    // or more, a text longer than its limit, starting with a blank or ended
    // by a NUL (see DESCRIPTION_MARK_VALUES).
    bool odd;
  };
  std::optional<Answer> answer(std::size_t section, std::size_t k) const {
    if (section >= sections_.size() || (sections_[section].answered & 1U << k) == 0) {
      return std::nullopt;
    }
    const Kept& kept = sections_[section].keys[k];
    const char* bytes = document_.bytes().data();
    const std::size_t key_size = kept.key_and_flags & 0x1FFU;
    const unsigned flags = kept.key_and_flags >> 9;
    const std::size_t offset = kept.value_offset - 1U - key_size;
    return Answer{{bytes + offset, key_size},
                  {bytes + kept.value_offset, kept.value_size},
                  offset,
                  (flags & (kExactKey | kExactSection)) == (kExactKey | kExactSection),
                  (flags & kExactSection) != 0,
                  (flags & kOdd) != 0};
  }

  // The same in short, for the loader that asks every question: the value
  // (its data() null when nothing answers) and whether it answered as asked.
  struct Value {
    std::string_view text;
    bool as_asked;
  };
  Value value(std::size_t section, std::size_t k) const {
    if (section >= sections_.size() || (sections_[section].answered & 1U << k) == 0) {
      return {{}, true};
    }
    const Kept& kept = sections_[section].keys[k];
    return {{document_.bytes().data() + kept.value_offset, kept.value_size},
            (kept.key_and_flags >> 9 & (kExactKey | kExactSection)) == (kExactKey | kExactSection)};
  }

  // Whether every key of mark's section was answered as asked; then
  // mark_value() gives each answer.
  bool mark_as_asked(std::size_t mark) const {
    return (sections_[mark_section(mark)].answered >> 16 & kEveryKey) == kEveryKey;
  }
  std::string_view mark_value(std::size_t mark, std::size_t k) const {
    const Kept& kept = sections_[mark_section(mark)].keys[k];
    return {document_.bytes().data() + kept.value_offset, kept.value_size};
  }

  // The most marks the loader can read: the mark sections from [GeoMark0]
  // on that have an answer to every key.
  std::size_t marks_at_most() const {
    std::size_t n = 0;
    while (n < MAX_GEOMARK && (sections_[mark_section(n)].answered & kEveryKey) == kEveryKey) ++n;
    return n;
  }

  // The keys of section whose answers are odd (Answer::odd), bit k for key k.
  unsigned odd_keys(std::size_t section) const {
    return section < sections_.size() ? (sections_[section].answered >> 8) & 0xFFU : 0U;
  }

  // The offset of the first header line named exactly after section, and of
  // the first whose name starts with it and that holds an entry.
  std::optional<std::size_t> exact_header(std::size_t section) const;
  std::optional<std::size_t> first_with_entries(std::size_t section) const;

  // Entries that repeat an exact key earlier in the same header, where that
  // header is named exactly after section and is its first with entries:
  // how many, and (section, offset) of the first Diagnostics::kShownOfAKind
  // of each section, in file order.
  std::size_t repeat_count(std::size_t section) const {
    return section < sections_.size() ? sections_[section].repeats : 0;
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& repeats() const { return repeats_; }

  // True when the headers that start with a section's name are [MapInfo] at
  // most once and [GeoMark<n>] with n rising in file order: then no two of
  // them share a name.
  bool in_order() const { return in_order_; }
  // True when every named header is [MapInfo] or a [GeoMark<n>] with n at
  // most last (no [GeoMark<n>] at all when last is nullopt).
  bool only_sections_up_to(std::optional<std::size_t> last) const;

  // Calls visit(name, offset) for every header with a name, in file order.
  void for_each_named_header(const std::function<void(std::string_view, std::size_t)>& visit) const;
  // The same in name order, headers of one name in file order.
  void for_each_header_by_name(const std::function<void(std::string_view, std::size_t)>& visit);
  // The offset of the first header (in file order) named exactly name.
  std::optional<std::size_t> exact_header_line_offset(std::string_view name);
  // Calls visit(name, offset, first) for every header that repeats the name
  // of an earlier one, first the offset of that one.
  void for_each_repeated_header(
      const std::function<void(std::string_view, std::size_t, std::size_t)>& visit);

 private:
  friend struct Description_Scan;  // description_index.cpp

  // What the scan keeps of one answer: where its value stands, its key's
  // length and the kinds below in one word.
  struct Kept {
    std::uint32_t value_offset;
    std::uint16_t value_size;
    std::uint16_t key_and_flags;  // the key's length (shorter than 512), flags << 9
  };
  static_assert(sizeof(Kept) == 8 && INI_LINE_MAX < 1U << 9);
  static constexpr unsigned kExactKey = 1, kExactSection = 2, kOdd = 4;
  static constexpr std::size_t kKeys = DESCRIPTION_MARK_KEYS.size();
  static constexpr std::uint32_t kEveryKey = (1U << kKeys) - 1;
  // Zero bytes are a section with nothing: the table lives in the
  // document's zero-filled room, its pages touched only where written.
  struct Section {
    Kept keys[kKeys];
    std::uint32_t exact;    // offset + 1 of the first header named exactly so, or 0
    std::uint32_t any;      // offset + 1 of the first header matching it with an entry, or 0
    std::uint32_t repeats;  // entries repeating a key (see repeat_count)
    // Bit k: keys[k] holds an answer; bit 8 + k: an odd one; bit 16 + k: one as asked.
    std::uint32_t answered;
  };
  static_assert(std::is_trivially_default_constructible_v<Section> &&
                std::is_trivially_destructible_v<Section>);
  static constexpr std::size_t kSections = MAX_GEOMARK + 1;  // [MapInfo] and every mark
  static_assert(DESCRIPTION_MAP_KEYS.size() <= kKeys);

  // Puts the named headers in name order, then file order, once.
  void build_name_index();

  Ini_Document document_;
  std::span<Section> sections_;                                   // [MapInfo], then every mark
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats_;  // (section, offset), file order
  bool in_order_ = true;
  bool all_plain_ = true;                      // every named header is [MapInfo] or [GeoMark<n>]
  std::optional<std::uint64_t> highest_mark_;  // the highest n of a [GeoMark<n>]
  std::vector<std::uint32_t> by_name_;         // the named headers' offsets, by name once built
  bool name_index_built_ = false;
};
