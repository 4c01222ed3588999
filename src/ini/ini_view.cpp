#include "ini/ini_view.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <new>

#include "ini/ini_view_walk.h"

namespace {

// The bytes a buffer for a file of size bytes holds: the file, then room for
// the index the view builds from it, which needs less than 1.4 times as much
// (Ini_View::Ini_View). Only what is used of the room is ever touched.
std::size_t size_with_index_room(std::size_t size) {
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
  storage = Huge_Buffer(size_with_index_room(capacity));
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
    Huge_Buffer larger(size_with_index_room(larger_capacity));
    std::copy_n(storage.data(), size, larger.data());
    storage = std::move(larger);
    capacity = larger_capacity;
  }
  if (std::ferror(file) != 0) return std::nullopt;
  return size;
}

// The part of a buffer behind what it holds, handed out in typed pieces.
class Index_Arena {
 public:
  Index_Arena(char* begin, std::size_t size) : at_(begin), left_(size) {}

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
  if (!read(path)) return;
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
  const std::size_t need = Index_Arena::need<std::uint32_t>(blocks) +
                           Index_Arena::need<std::uint32_t>(headers) +
                           Index_Arena::need<Sort_Key>(keys);
  Index_Arena arena(storage_.data() + bytes_.size(), storage_.size() - bytes_.size());
  if (arena.left() < need) {
    index_storage_ = Huge_Buffer(need);
    arena = Index_Arena(index_storage_.data(), index_storage_.size());
  }
  index_lines(arena.take<std::uint32_t>(blocks));
  index_headers(arena.take<std::uint32_t>(headers));
  keys_ = arena.take<Sort_Key>(keys);
}

bool Ini_View::read(const std::filesystem::path& path) {
  const File file = File_Open(path, "rb");
  const auto size = file ? read_all(file.get(), storage_) : std::nullopt;
  if (!size) {
    error_ = errno;
    return false;
  }
  bytes_ = std::string_view(storage_.data(), *size);
  opened_ = true;
  return true;
}

void Ini_View::index_headers(std::span<std::uint32_t> headers) {
  headers_ = headers;
  std::size_t named_headers = 0;
  cursor_ = {bytes_.size(), 0};
  const auto add_header = [&](std::size_t at) {
    const auto offset = static_cast<std::uint32_t>(at);
    cursor_.offset = std::min(cursor_.offset, at);
    const std::string_view name = name_at(offset);
    if (name.empty()) return;
    in_order_ = in_order_ && keeps_order(name);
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
}

std::string_view Ini_View::name_at(std::uint32_t offset) const {
  std::string_view line = bytes_.substr(offset, INI_LINE_MAX);
  line = line.substr(0, line.find('\n'));
  return INI_Classify_Line(line).name;
}

void Ini_View::ask(std::string_view section) {
  if (asked_ == section) return;
  if (!ask_in_order(section)) ask_all(section);
}

std::optional<Ini_View::Entry> Ini_View::find_in(std::uint32_t offset, std::string_view key) const {
  std::optional<Entry> found;
  walk_section(place_of(offset), [&](const Entry& entry) {
    if (Ini_Prefix_Matches(entry.key, key)) found = entry;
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
      in_section = Ini_Prefix_Matches(parsed.name, section);
      header = {parsed.name, reader.line_number()};
    } else if (parsed.kind == Ini_Line_Kind::entry && in_section &&
               Ini_Prefix_Matches(parsed.name, key)) {
      return Entry{header.name, parsed.name, parsed.value, reader.line_number(), header.line};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> Ini_View::header_line(std::string_view section) {
  ask(section);
  if (candidates_.empty()) return std::nullopt;
  return line_of(candidates_.front());
}

void Ini_View::for_each_line(const std::function<void(const Line&)>& visit) const {
  Ini_Line_Reader reader(bytes_);
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::nothing) {
      std::string_view text = line->substr(0, line->find_first_of("\r\0"));
      if (!text.empty() && !text.starts_with('#'))
        visit({false, text, {}, reader.line_number(), true});
      continue;
    }
    visit({parsed.kind == Ini_Line_Kind::header, parsed.name, parsed.value, reader.line_number()});
  }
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
  if (first_entries_complete_) {
    for (const Entry& entry : first_entries_) {
      if (Ini_Prefix_Matches(entry.key, key)) return entry;
    }
  } else if (auto entry = find_in(candidates_.front(), key)) {
    return entry;
  }
  if (!all_candidates_) ask_all(section);
  return find_after_first(key);
}

std::optional<Ini_View::Entry> Ini_View::read_int(std::string_view section, std::string_view key,
                                                  std::int32_t& out) {
  const auto found = find(section, key);
  out = found ? Ini_Integer(found->value) : INI_NO_VALUE;
  return found;
}

std::optional<Ini_View::Entry> Ini_View::read_char(std::string_view section, std::string_view key,
                                                   std::span<char> dst) {
  const auto found = find(section, key);
  if (dst.empty()) return found;
  if (found) {
    Ini_Store_Text(found->value, dst);
  } else {
    dst[0] = '\r';
  }
  return found;
}
