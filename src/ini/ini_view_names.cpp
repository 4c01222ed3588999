// The name index of Ini_View: the headers sorted by name, for the
// questions that the order of the file does not answer.
#include <algorithm>
#include <array>

#include "ini/ini_view_walk.h"

namespace {

// The order of std::string_view's operator< (bytes as unsigned char), without
// a library call for names that are mostly a few bytes long.
int compare_names(std::string_view x, std::string_view y) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(x[i]), b = static_cast<unsigned char>(y[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// The first 16 bytes of a name as two big-endian words, zero-padded: the
// names' order for names of up to 16 bytes (a name holds no NUL byte).
std::array<std::uint64_t, 2> name_key(std::string_view name) {
  std::array<std::uint64_t, 2> key{};
  for (std::size_t i = 0; i < 16 && i < name.size(); ++i) {
    key[i / 8] |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (7 - i % 8));
  }
  return key;
}

}  // namespace

void Ini_View::build_name_index() {
  if (by_name_) return;
  by_name_ = true;
  const auto by_name = [this](std::uint32_t a, std::uint32_t b) {
    const int order = compare_names(name_of(a), name_of(b));
    return order != 0 ? order < 0 : offset_of(a) < offset_of(b);
  };
  // With room for them, sort copies that carry their name's first 16 bytes:
  // most comparisons are then two integer compares. A file of little but
  // headers is sorted in place, within its memory bound.
  if (keys_.size() < headers_.size()) {
    std::sort(headers_.begin(), headers_.end(), by_name);
  } else {
    const auto keys = keys_.first(headers_.size());
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      keys[i] = {name_key(name_of(headers_[i])), headers_[i]};
    }
    std::sort(keys.begin(), keys.end(), [&by_name](const Sort_Key& a, const Sort_Key& b) {
      if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
      if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
      return by_name(a.header, b.header);
    });
    for (std::size_t i = 0; i < keys.size(); ++i) headers_[i] = keys[i].header;
  }
  key_bits_.assign(headers_.size(), 0);
}

std::uint8_t Ini_View::bits_at(std::size_t i) {
  if (key_bits_[i] != 0) return key_bits_[i];
  // One walk over the section (line numbers are not needed for it).
  std::uint8_t bits = 0;
  walk_section(Place{offset_of(headers_[i]), 0}, [&bits](const Entry& entry) {
    bits = static_cast<std::uint8_t>(bits | kAnyEntry | key_bit(entry.key));
    return true;
  });
  return key_bits_[i] = bits;
}

void Ini_View::ask_all(std::string_view section) {
  build_name_index();
  // Headers that start with section form one run in name order.
  const auto begin = std::lower_bound(headers_.begin(), headers_.end(), section,
                                      [this](std::uint32_t header, std::string_view wanted) {
                                        return compare_names(name_of(header), wanted) < 0;
                                      });
  const auto end =
      std::partition_point(begin, headers_.end(), [this, section](std::uint32_t header) {
        return Ini_Prefix_Matches(name_of(header), section);
      });
  run_begin_ = static_cast<std::size_t>(begin - headers_.begin());
  run_end_ = static_cast<std::size_t>(end - headers_.begin());
  asked_ = section;
  // The first candidate is the first in file order that holds an entry: one
  // without a single entry can answer nothing. Its entries are kept at hand
  // (all of them, when there are no more than kKeptEntries).
  candidates_.clear();
  std::uint32_t first = ~0U;
  for (std::size_t i = run_begin_; i < run_end_; ++i) {
    if ((bits_at(i) & kAnyEntry) != 0) first = std::min(first, offset_of(headers_[i]));
  }
  first_entries_.clear();
  first_entries_complete_ = false;
  if (first != ~0U) {
    candidates_.push_back(first);
    first_entries_complete_ = walk_section(place_of(first), [this](const Entry& entry) {
      if (first_entries_.size() == kKeptEntries) return false;
      first_entries_.push_back(entry);
      return true;
    });
  }
  all_candidates_ = true;
}

std::optional<Ini_View::Entry> Ini_View::find_after_first(std::string_view key) {
  if (candidates_.empty()) return std::nullopt;
  const std::uint32_t first = candidates_.front();
  const std::uint8_t bit = key_bit(key);
  // Nearly always the earliest section that may hold key does: try it alone first.
  std::uint32_t earliest = ~0U;
  for (std::size_t i = run_begin_; i < run_end_; ++i) {
    const std::uint32_t offset = offset_of(headers_[i]);
    if (offset > first && (bits_at(i) & bit) != 0) earliest = std::min(earliest, offset);
  }
  if (earliest == ~0U) return std::nullopt;
  if (auto entry = find_in(earliest, key)) return entry;
  std::vector<std::uint32_t> later;
  for (std::size_t i = run_begin_; i < run_end_; ++i) {
    const std::uint32_t offset = offset_of(headers_[i]);
    if (offset > earliest && (bits_at(i) & bit) != 0) later.push_back(offset);
  }
  std::sort(later.begin(), later.end());
  for (const std::uint32_t offset : later) {
    if (auto entry = find_in(offset, key)) return entry;
  }
  return std::nullopt;
}

void Ini_View::for_each_named_header(
    const std::function<void(std::string_view, std::size_t)>& visit) const {
  for (const std::uint32_t header : headers_) visit(name_of(header), offset_of(header));
}

void Ini_View::for_each_header_by_name(
    const std::function<void(std::string_view, std::size_t)>& visit) {
  build_name_index();
  for (const std::uint32_t header : headers_) visit(name_of(header), offset_of(header));
}

std::optional<std::size_t> Ini_View::exact_header_line(std::string_view name) {
  build_name_index();
  const auto it = std::lower_bound(
      headers_.begin(), headers_.end(), name,
      [this](std::uint32_t header, std::string_view wanted) { return name_of(header) < wanted; });
  if (it == headers_.end() || name.empty() || name_of(*it) != name) return std::nullopt;
  return line_of(offset_of(*it));
}

void Ini_View::for_each_repeated_header(
    const std::function<void(std::string_view, std::size_t, std::size_t)>& visit) {
  build_name_index();
  // Equal names stand side by side in headers_, the first in file order first.
  for (std::size_t k = 1, first = 0; k < headers_.size(); ++k) {
    if (name_of(headers_[k]) != name_of(headers_[first])) {
      first = k;
    } else {
      visit(name_of(headers_[k]), offset_of(headers_[k]), offset_of(headers_[first]));
    }
  }
}
