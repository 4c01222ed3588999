#include "ini/ini_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "io/file.h"

namespace {

// The bytes a buffer for a file of size bytes holds: the file, then room for
// the index the view builds from it, which needs less than 1.4 times as much
// (Ini_Text::Ini_Text). Only what is used of the room is ever touched.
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
  // What is left, handed out whole.
  std::span<char> rest() {
    const std::span<char> rest(at_, left_);
    at_ += left_;
    left_ = 0;
    return rest;
  }

 private:
  char* at_;
  std::size_t left_;
};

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

}  // namespace

Ini_Text::Ini_Text(const std::filesystem::path& path) {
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
  header_room_ = arena.take<std::uint32_t>(headers);
  key_room_ = arena.take<Sort_Key>(keys);
  if (index_storage_.size() == 0) spare_room_ = arena.rest();
}

bool Ini_Text::read(const std::filesystem::path& path) {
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

std::string_view Ini_Text::name_at(std::size_t offset) const {
  std::string_view line = bytes_.substr(offset, INI_LINE_MAX);
  line = line.substr(0, line.find('\n'));
  return INI_Classify_Line(line).name;
}

void Ini_Text::index_lines(std::span<std::uint32_t> lines) {
  lines_ = lines;
  std::uint32_t lfs = 0;
  for (std::size_t block = 0; block < lines_.size(); ++block) {
    lines_[block] = lfs;
    lfs += static_cast<std::uint32_t>(count_line_ends(bytes_.substr(block * kBlock, kBlock)));
  }
}

std::size_t Ini_Text::line_of(std::size_t offset) const {
  const std::size_t block = offset / kBlock;
  std::size_t line = lines_[block] + 1;
  for (std::size_t at = bytes_.find('\n', block * kBlock); at < offset;
       at = bytes_.find('\n', at + 1)) {
    ++line;
  }
  return line;
}

std::size_t Ini_Text::next_header(std::size_t offset) const {
  const std::size_t at = bytes_.find("\n[", offset);
  return at == std::string_view::npos ? bytes_.size() : at + 1;
}

std::size_t Ini_Text::full_length(std::string_view value) const {
  const auto begin = static_cast<std::size_t>(value.data() - bytes_.data());
  if (value.data() < bytes_.data() || begin > bytes_.size()) return value.size();
  std::size_t end = begin;
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n' && bytes_[end] != '\0') {
    ++end;
  }
  return end - begin;
}

std::optional<Ini_Entry> Ini_Text::find_in(std::size_t offset, std::string_view key) const {
  std::optional<Ini_Entry> found;
  walk_section(place_of(offset), [&](const Ini_Entry& entry) {
    if (Ini_Prefix_Matches(entry.key, key)) found = entry;
    return !found;
  });
  return found;
}

std::optional<Ini_Entry> Ini_Text::scan(std::string_view section, std::string_view key) const {
  Ini_Line_Reader reader(bytes_);
  bool in_section = false;
  Ini_Header header{{}, 0};
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::header) {
      in_section = Ini_Prefix_Matches(parsed.name, section);
      header = {parsed.name, reader.line_number()};
    } else if (parsed.kind == Ini_Line_Kind::entry && in_section &&
               Ini_Prefix_Matches(parsed.name, key)) {
      return Ini_Entry{header.name, parsed.name, parsed.value, reader.line_number(), header.line};
    }
  }
  return std::nullopt;
}

void Ini_Text::for_each_line(const std::function<void(const Ini_Text_Line&)>& visit) const {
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
