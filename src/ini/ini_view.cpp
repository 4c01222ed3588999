#include "ini/ini_view.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include "ini/ini_line.h"

namespace {

// The bytes a buffer for a file of size bytes holds: the file, then room for
// the index the view builds from it, which needs less than 1.4 times as much
// (Ini_View::Ini_View). Only what is used of the room is ever touched.
std::size_t with_room(std::size_t size) {
  return size + size / 2 * 3 + 256;
}

// Reads the whole file into storage, which it sizes with room behind the
// bytes; the number of bytes read, or nullopt (errno set) when reading failed
// or the file is larger than INI_FILE_MAX.
std::optional<std::size_t> read_all(std::FILE* file, Huge_Buffer& storage) {
  // One byte more than the largest file read, so that a read that fills it
  // proves the file too large.
  constexpr std::size_t kLimit = INI_FILE_MAX + 1;
  std::size_t capacity = 4096;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    // A hint only: a directory or a device reports sizes that mean nothing.
    // One more byte than the file holds, so that one read also meets its end.
    if (size > 0)
      capacity = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(size) + 1, kLimit));
    std::rewind(file);
  }
  storage = Huge_Buffer(with_room(capacity));
  std::size_t size = 0;
  for (;;) {
    size += std::fread(storage.data() + size, 1, capacity - size, file);
    if (size < capacity) break;
    if (size == kLimit) {
      errno = EFBIG;
      return std::nullopt;
    }
    // The file grew, or its size was unknown: read on into a larger buffer.
    const std::size_t larger_capacity = std::min(capacity * 2, kLimit);
    Huge_Buffer larger(with_room(larger_capacity));
    std::copy_n(storage.data(), size, larger.data());
    storage = std::move(larger);
    capacity = larger_capacity;
  }
  if (std::ferror(file) != 0) return std::nullopt;
  return size;
}

// The number of LF bytes in text, eight bytes at a time.
std::size_t count_line_ends(std::string_view text) {
  constexpr std::uint64_t kLf = 0x0A0A0A0A0A0A0A0AULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  std::size_t count = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t x = word ^ kLf;  // a zero byte where there was an LF
    // The high bit of each byte that is zero, and of no other; then their sum.
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < text.size(); ++i) count += text[i] == '\n' ? 1U : 0U;
  return count;
}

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

// The part of a buffer behind what it holds, handed out in typed pieces.
class Room {
 public:
  Room(char* begin, std::size_t size) : at_(begin), left_(size) {}

  // The bytes that n objects of T take, wherever the room stands.
  template <class T>
  static constexpr std::size_t need(std::size_t n) {
    return n * sizeof(T) + alignof(T);
  }

  // n objects of T from the front of the room, which has need<T>(n) bytes left.
  template <class T>
  std::span<T> take(std::size_t n) {
    void* at = at_;
    if (std::align(alignof(T), n * sizeof(T), at, left_) == nullptr) throw std::bad_alloc();
    T* first = std::launder(static_cast<T*>(at));
    std::uninitialized_default_construct_n(first, n);
    at_ = static_cast<char*>(at) + n * sizeof(T);
    left_ -= n * sizeof(T);
    return {first, n};
  }

  std::size_t left() const { return left_; }

 private:
  char* at_;
  std::size_t left_;
};

// Whether a header named name keeps the order Ini_View::in_order_ describes,
// after headers that saw [MapInfo] (map_info) and marks up to last_mark.
bool keeps_order(std::string_view name, bool& map_info, std::optional<std::uint64_t>& last_mark) {
  if (name.starts_with("MapInfo")) {
    if (name.size() != 7 || map_info) return false;
    map_info = true;
    return true;
  }
  if (!name.starts_with("GeoMark")) return true;
  const auto n = INI_Mark_Number(name);
  if (!n || (last_mark && *n <= *last_mark)) return false;
  last_mark = n;
  return true;
}

}  // namespace

std::optional<std::uint64_t> INI_Mark_Number(std::string_view name) {
  constexpr std::string_view kPrefix = "GeoMark";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

Ini_View::Ini_View(const std::filesystem::path& path) {
  const File file = open_file(path, "rb");
  if (!file) {
    error_ = errno;
    return;
  }
  const auto size = read_all(file.get(), storage_);
  if (!size) {
    error_ = errno;
    return;
  }
  bytes_ = std::string_view(storage_.data(), *size);
  opened_ = true;

  // A header without a name is matched by no section that is asked for, and
  // is not kept. Counting the others first sizes the index.
  const auto named = [](std::string_view after) {
    return !after.empty() && after[0] != ']' && after[0] != '\r' && after[0] != '\n' &&
           after[0] != '\0';
  };
  std::size_t headers = 1;
  for (std::size_t at = bytes_.find("\n["); at != std::string_view::npos;
       at = bytes_.find("\n[", at + 2)) {
    headers += named(bytes_.substr(at + 2, 1)) ? 1U : 0U;
  }
  // The index: a checkpoint a block, a word a header, and the sort's keys
  // when there are few headers for the file's size. A named header line
  // takes at least 3 bytes, so all of it takes less than 1.4 times the
  // bytes, and fits in the room behind them.
  const std::size_t blocks = (bytes_.size() + kBlock - 1) / kBlock;
  const std::size_t keys = headers * sizeof(Sort_Key) <= bytes_.size() ? headers : 0;
  const std::size_t need = Room::need<std::uint32_t>(blocks) + Room::need<std::uint32_t>(headers) +
                           Room::need<Sort_Key>(keys);
  Room room(storage_.data() + bytes_.size(), storage_.size() - bytes_.size());
  if (room.left() < need) {
    index_storage_ = Huge_Buffer(need);
    room = Room(index_storage_.data(), index_storage_.size());
  }
  lines_ = room.take<std::uint32_t>(blocks);
  std::uint32_t lfs = 0;
  for (std::size_t block = 0; block < blocks; ++block) {
    lines_[block] = lfs;
    lfs += static_cast<std::uint32_t>(count_line_ends(bytes_.substr(block * kBlock, kBlock)));
  }
  headers_ = room.take<std::uint32_t>(headers);
  std::size_t named_headers = 0;
  cursor_ = {bytes_.size(), 0};
  bool map_info = false;
  std::optional<std::uint64_t> last_mark;
  const auto add_header = [&](std::size_t at) {
    const auto offset = static_cast<std::uint32_t>(at);
    cursor_.offset = std::min(cursor_.offset, at);
    const std::string_view name = name_at(offset);
    if (name.empty()) return;
    in_order_ = in_order_ && keeps_order(name, map_info, last_mark);
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), kLongName));
    headers_[named_headers++] = offset | length << kOffsetBits;
  };
  // Header lines are the first line (after a byte-order mark) and the lines
  // after an LF that start with '['.
  const std::size_t first = bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (bytes_.substr(first).starts_with('[')) add_header(first);
  for (std::size_t at = bytes_.find("\n["); at != std::string_view::npos;
       at = bytes_.find("\n[", at + 2)) {
    add_header(at + 1);
  }
  headers_ = headers_.first(named_headers);
  keys_ = room.take<Sort_Key>(keys);
}

namespace {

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

void Ini_View::sort_headers() const {
  if (sorted_) return;
  sorted_ = true;
  const auto by_name = [this](std::uint32_t a, std::uint32_t b) {
    const int order = compare_names(name_of(a), name_of(b));
    return order != 0 ? order < 0 : offset_of(a) < offset_of(b);
  };
  // With room for them, sort copies that carry their name's first 16 bytes:
  // most comparisons are then two integer compares. A file of little but
  // headers is sorted in place, within its memory bound.
  if (keys_.size() < headers_.size()) {
    std::sort(headers_.begin(), headers_.end(), by_name);
    return;
  }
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

std::string_view Ini_View::name_at(std::uint32_t offset) const {
  std::string_view line = bytes_.substr(offset, INI_LINE_MAX);
  line = line.substr(0, line.find('\n'));
  return INI_Classify_Line(line).name;
}

std::size_t Ini_View::line_of(std::size_t offset) const {
  const std::size_t block = offset / kBlock;
  std::size_t line = lines_[block] + 1;
  for (std::size_t at = bytes_.find('\n', block * kBlock); at < offset;
       at = bytes_.find('\n', at + 1)) {
    ++line;
  }
  return line;
}

Ini_View::Place Ini_View::place_of(std::size_t offset) const {
  return {offset, line_of(offset)};
}

template <class Visit>
bool Ini_View::walk_section(Place header, Visit visit, Place* next) const {
  if (next != nullptr) *next = {bytes_.size(), 0};
  const std::size_t lf = bytes_.find('\n', header.offset);
  if (lf == std::string_view::npos) return true;  // a header on the last line has no entries
  const std::string_view name = name_at(static_cast<std::uint32_t>(header.offset));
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
        !visit(Entry{name, parsed.name, parsed.value, reader.line_number(), header.line})) {
      return false;
    }
  }
  return true;
}

std::size_t Ini_View::next_header(std::size_t offset) const {
  const std::size_t at = bytes_.find("\n[", offset);
  return at == std::string_view::npos ? bytes_.size() : at + 1;
}

void Ini_View::ask(std::string_view section) {
  if (asked_ == section) return;
  if (!ask_in_order(section)) ask_all(section);
}

bool Ini_View::ask_in_order(std::string_view section) {
  if (!in_order_) return false;
  // Sections that no name the loader asks for can start with are stepped over.
  for (;;) {
    if (cursor_.offset >= bytes_.size()) return none_left(section);
    // A name starts so exactly when its line does after the '['.
    const std::string_view start = bytes_.substr(cursor_.offset + 1, 7);
    if (start == "MapInfo" || start == "GeoMark") break;
    cursor_ = {next_header(cursor_.offset), 0};
  }
  if (name_at(static_cast<std::uint32_t>(cursor_.offset)) != section) return false;
  if (section == "MapInfo") {
    passed_map_info_ = true;
  } else {
    passed_mark_ = INI_Mark_Number(section);
  }
  if (cursor_.line == 0) cursor_ = place_of(cursor_.offset);
  const Place header = cursor_;
  first_entries_.clear();
  first_kept_ = walk_section(
      header,
      [this](const Entry& entry) {
        if (first_entries_.size() == kKeptEntries) return false;
        first_entries_.push_back(entry);
        return true;
      },
      &cursor_);
  if (!first_kept_) cursor_ = {next_header(header.offset), 0};
  // A section without entries answers nothing: the name index finds the first that has some.
  if (first_entries_.empty()) return false;
  candidates_.assign(1, static_cast<std::uint32_t>(header.offset));
  all_candidates_ = false;
  asked_ = section;
  return true;
}

bool Ini_View::none_left(std::string_view section) {
  // Headers before the cursor have lower numbers than any after it; one that
  // starts with [GeoMark<n>] has a number of n or more.
  const auto n = INI_Mark_Number(section);
  const bool none =
      section == "MapInfo" ? !passed_map_info_ : n && (!passed_mark_ || *n > *passed_mark_);
  if (!none) return false;
  candidates_.clear();
  first_entries_.clear();
  first_kept_ = false;
  all_candidates_ = true;
  asked_ = section;
  return true;
}

void Ini_View::ask_all(std::string_view section) {
  sort_headers();
  // Headers that start with section form one run in name order.
  auto it = std::lower_bound(headers_.begin(), headers_.end(), section,
                             [this](std::uint32_t header, std::string_view wanted) {
                               return compare_names(name_of(header), wanted) < 0;
                             });
  candidates_.clear();
  for (; it != headers_.end() && comp_str(name_of(*it), section); ++it) {
    candidates_.push_back(offset_of(*it));
  }
  std::sort(candidates_.begin(), candidates_.end());
  asked_ = section;
  // The entries of the first candidate are kept at hand (all of them, when
  // there are no more than kKeptEntries). Candidates in front of it without a
  // single entry can answer nothing and are dropped.
  first_entries_.clear();
  first_kept_ = false;
  std::size_t empty = 0;
  for (; empty < candidates_.size(); ++empty) {
    first_kept_ = walk_section(place_of(candidates_[empty]), [this](const Entry& entry) {
      if (first_entries_.size() == kKeptEntries) return false;
      first_entries_.push_back(entry);
      return true;
    });
    if (!first_entries_.empty()) break;
  }
  if (first_entries_.empty()) first_kept_ = false;
  candidates_.erase(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(empty));
  all_candidates_ = true;
}

std::optional<Ini_View::Entry> Ini_View::find_in(std::uint32_t offset, std::string_view key) const {
  std::optional<Entry> found;
  walk_section(place_of(offset), [&](const Entry& entry) {
    if (comp_str(entry.key, key)) found = entry;
    return !found;
  });
  return found;
}

std::optional<Ini_View::Entry> Ini_View::scan(std::string_view section,
                                              std::string_view key) const {
  Ini_Line_Reader reader(bytes_);
  bool in_section = false;
  Header header{{}, 0};
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::header) {
      in_section = comp_str(parsed.name, section);
      header = {parsed.name, reader.line_number()};
    } else if (parsed.kind == Ini_Line_Kind::entry && in_section && comp_str(parsed.name, key)) {
      return Entry{header.name, parsed.name, parsed.value, reader.line_number(), header.line};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> Ini_View::header_line(std::string_view section) {
  if (section.empty()) {
    std::optional<std::size_t> first;
    for_each_header([&first](const Header& h) { first = first ? first : h.line; });
    return first;
  }
  ask(section);
  if (candidates_.empty()) return std::nullopt;
  return line_of(candidates_.front());
}

void Ini_View::for_each_header(const std::function<void(const Header&)>& visit) const {
  Ini_Line_Reader reader(bytes_);
  while (const auto line = reader.next()) {
    if (!line->starts_with('[')) continue;
    visit({INI_Classify_Line(*line).name, reader.line_number()});
  }
}

void Ini_View::for_each_named_header(
    const std::function<void(std::string_view, std::size_t)>& visit, bool by_name) const {
  if (by_name) sort_headers();
  for (const std::uint32_t header : headers_) visit(name_of(header), offset_of(header));
}

void Ini_View::for_each_line(const std::function<void(const Line&)>& visit) const {
  Ini_Line_Reader reader(bytes_);
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::nothing) continue;
    visit({parsed.kind == Ini_Line_Kind::header, parsed.name, parsed.value, reader.line_number()});
  }
}

std::optional<std::size_t> Ini_View::exact_header_line(std::string_view name) const {
  sort_headers();
  const auto it = std::lower_bound(
      headers_.begin(), headers_.end(), name,
      [this](std::uint32_t header, std::string_view wanted) { return name_of(header) < wanted; });
  if (it == headers_.end() || name.empty() || name_of(*it) != name) return std::nullopt;
  return line_of(offset_of(*it));
}

void Ini_View::for_each_repeated_header(
    const std::function<void(std::string_view, std::size_t, std::size_t)>& visit) const {
  sort_headers();
  // Equal names stand side by side in headers_, the first in file order first.
  for (std::size_t k = 1, first = 0; k < headers_.size(); ++k) {
    if (name_of(headers_[k]) != name_of(headers_[first])) {
      first = k;
    } else {
      visit(name_of(headers_[k]), offset_of(headers_[k]), offset_of(headers_[first]));
    }
  }
}

std::size_t Ini_View::full_length(std::string_view value) const {
  const auto begin = static_cast<std::size_t>(value.data() - bytes_.data());
  if (value.data() < bytes_.data() || begin > bytes_.size()) return value.size();
  std::size_t end = begin;
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n' && bytes_[end] != '\0') {
    ++end;
  }
  return end - begin;
}

void Ini_View::walk_first(const std::function<void(const Entry&)>& visit) const {
  if (candidates_.empty()) return;
  walk_section(place_of(candidates_.front()), [&visit](const Entry& entry) {
    visit(entry);
    return true;
  });
}

std::optional<Ini_View::Entry> Ini_View::find(std::string_view section, std::string_view key) {
  // Only an empty section is matched by headers without a name.
  if (section.empty()) return scan(section, key);
  ask(section);
  if (candidates_.empty()) return std::nullopt;
  // The first matching section in file order that holds a matching key answers.
  if (first_kept_) {
    for (const Entry& entry : first_entries_) {
      if (comp_str(entry.key, key)) return entry;
    }
  } else if (auto entry = find_in(candidates_.front(), key)) {
    return entry;
  }
  if (!all_candidates_) ask_all(section);
  for (std::size_t c = 1; c < candidates_.size(); ++c) {
    if (auto entry = find_in(candidates_[c], key)) return entry;
  }
  return std::nullopt;
}

std::optional<Ini_View::Entry> Ini_View::read_int(std::string_view section, std::string_view key,
                                                  std::int32_t& out) {
  const auto found = find(section, key);
  out = found ? my_atoi(found->value) : INI_NO_VALUE;
  return found;
}

std::optional<Ini_View::Entry> Ini_View::read_char(std::string_view section, std::string_view key,
                                                   std::span<char> dst) {
  const auto found = find(section, key);
  if (dst.empty()) return found;
  if (found) {
    INI_Store_Text(found->value, dst);
  } else {
    dst[0] = '\r';
  }
  return found;
}
