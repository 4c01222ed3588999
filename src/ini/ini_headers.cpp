#include "ini/ini_headers.h"

#include <algorithm>
#include <array>
#include <charconv>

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

// Whether a header named name keeps the order Ini_Headers::in_order() describes,
// after headers that saw the single section (single_seen) and numbers up to last.
bool keeps_order(std::string_view name, const Ini_Scheme& scheme, bool& single_seen,
                 std::optional<std::uint64_t>& last) {
  // The first byte tells most names apart before a comparison is called.
  const auto starts = [&name](std::string_view prefix) {
    return !prefix.empty() && !name.empty() && name[0] == prefix[0] && name.starts_with(prefix);
  };
  if (starts(scheme.single)) {
    if (name.size() != scheme.single.size() || single_seen) return false;
    single_seen = true;
    return true;
  }
  if (!starts(scheme.numbered)) return true;
  const auto n = INI_Section_Number(name, scheme.numbered);
  if (!n || (last && *n <= *last)) return false;
  last = n;
  return true;
}

}  // namespace

std::optional<std::uint64_t> INI_Section_Number(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || prefix.empty() || name[0] != prefix[0] ||
      !name.starts_with(prefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(prefix.size());
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

Ini_Headers::Ini_Headers(const Ini_Text& text, const Ini_Scheme& scheme)
    : text_(text), headers_(text.header_room()), first_offset_(text.bytes().size()) {
  const std::string_view bytes = text.bytes();
  std::size_t named_headers = 0;
  bool single_seen = false;
  std::optional<std::uint64_t> last;
  const auto add_header = [&](std::size_t at) {
    const auto offset = static_cast<std::uint32_t>(at);
    first_offset_ = std::min(first_offset_, at);
    const std::string_view name = text.name_at(offset);
    if (name.empty()) return;
    in_order_ = in_order_ && keeps_order(name, scheme, single_seen, last);
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), kLongName));
    headers_[named_headers++] = offset | length << kOffsetBits;
  };
  // Header lines are the first line (after a byte-order mark) and the lines
  // after an LF that start with '['.
  const std::size_t first = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (bytes.substr(first).starts_with('[')) add_header(first);
  for (std::size_t at = bytes.find("\n["); at != std::string_view::npos;
       at = bytes.find("\n[", at + 2)) {
    add_header(at + 1);
  }
  headers_ = headers_.first(named_headers);
}

void Ini_Headers::build_name_index() {
  if (by_name_) return;
  by_name_ = true;
  const auto by_name = [this](std::uint32_t a, std::uint32_t b) {
    const int order = compare_names(name_of(a), name_of(b));
    return order != 0 ? order < 0 : offset_of(a) < offset_of(b);
  };
  // With room for them, sort copies that carry their name's first 16 bytes:
  // most comparisons are then two integer compares. A file of little but
  // headers is sorted in place, within its memory bound.
  const auto key_room = text_.key_room();
  if (key_room.size() < headers_.size()) {
    std::sort(headers_.begin(), headers_.end(), by_name);
  } else {
    const auto keys = key_room.first(headers_.size());
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      keys[i] = {name_key(name_of(headers_[i])), headers_[i]};
    }
    std::sort(keys.begin(), keys.end(),
              [&by_name](const Ini_Text::Sort_Key& a, const Ini_Text::Sort_Key& b) {
                if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
                if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
                return by_name(a.header, b.header);
              });
    for (std::size_t i = 0; i < keys.size(); ++i) headers_[i] = keys[i].header;
  }
  key_bits_.assign(headers_.size(), 0);
}

std::uint8_t Ini_Headers::bits(std::size_t i) {
  if (key_bits_[i] != 0) return key_bits_[i];
  // One walk over the section (line numbers are not needed for it).
  std::uint8_t held = 0;
  text_.walk_section(Ini_Text::Place{offset_of(headers_[i]), 0}, [&held](const Ini_Entry& entry) {
    held = static_cast<std::uint8_t>(held | kAnyEntry | key_bit(entry.key));
    return true;
  });
  return key_bits_[i] = held;
}

std::pair<std::size_t, std::size_t> Ini_Headers::run(std::string_view section) {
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
  return {static_cast<std::size_t>(begin - headers_.begin()),
          static_cast<std::size_t>(end - headers_.begin())};
}

void Ini_Headers::for_each(const std::function<void(std::string_view, std::size_t)>& visit) const {
  for (const std::uint32_t header : headers_) visit(name_of(header), offset_of(header));
}

void Ini_Headers::for_each_by_name(
    const std::function<void(std::string_view, std::size_t)>& visit) {
  build_name_index();
  for (const std::uint32_t header : headers_) visit(name_of(header), offset_of(header));
}

std::optional<std::size_t> Ini_Headers::exact_line(std::string_view name) {
  build_name_index();
  const auto it = std::lower_bound(
      headers_.begin(), headers_.end(), name,
      [this](std::uint32_t header, std::string_view wanted) { return name_of(header) < wanted; });
  if (it == headers_.end() || name.empty() || name_of(*it) != name) return std::nullopt;
  return text_.line_of(offset_of(*it));
}

void Ini_Headers::for_each_repeated(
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
