#include "ini/ini_document.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "ini/ini_line.h"
#include "io/file.h"

namespace {

// Where the reader's room starts after the bytes: the zeros before it let
// the scan read the last bytes in a whole block of 64 (Ini_Document::Stops).
constexpr std::size_t kAlign = 64;

// The bytes a region for a file of size bytes holds: the file, then the
// index scan() builds behind it (see Ini_Document::scan); only what is used
// of it is ever touched.
std::size_t size_with_index(std::size_t size, std::size_t reader_room) {
  return size + kAlign + reader_room + (size / 256 + 1) * 4 + (size / 2 + 1) * 4 + 64;
}

}  // namespace

Ini_Document::Ini_Document(const std::filesystem::path& path, std::size_t reader_room) {
  if (!read(path, reader_room)) {
    // No bytes: the index is empty, and line_of() has its one checkpoint.
    storage_ = Huge_Buffer(size_with_index(0, reader_room), 0);
    bytes_ = std::string_view(storage_.data(), 0);
  }
  const std::size_t at = (bytes_.size() + kAlign - 1) / kAlign * kAlign;
  reader_room_ = std::span(reinterpret_cast<std::byte*>(storage_.data() + at), reader_room);
  room_used_ = at + reader_room - bytes_.size();
}

bool Ini_Document::read(const std::filesystem::path& path, std::size_t reader_room) {
  auto whole = File_Read_Whole(path, INI_FILE_MAX, [reader_room](std::size_t capacity) {
    return size_with_index(capacity, reader_room);
  });
  if (!whole) {
    error_ = errno;
    return false;
  }
  storage_ = std::move(whole->region);
  bytes_ = std::string_view(storage_.data(), whole->size);
  opened_ = true;
  return true;
}

std::size_t Ini_Document::header_of(std::size_t offset) const {
  const auto all = headers();
  const auto after = std::upper_bound(all.begin(), all.end(), offset);
  return after == all.begin() ? all.size() : static_cast<std::size_t>(after - all.begin()) - 1;
}

std::string_view Ini_Document::name_at(std::size_t offset) const {
  std::string_view line = bytes_.substr(offset, INI_LINE_MAX);
  line = line.substr(0, line.find('\n'));
  return INI_Classify_Line(line).name;
}

std::size_t Ini_Document::line_of(std::size_t offset) const {
  const std::size_t block = offset / kBlock;
  std::size_t line = lines_[block] + 1;
  const char* at = bytes_.data() + block * kBlock;
  const char* end = bytes_.data() + std::min(offset, bytes_.size());
  while (at < end) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    ++line;
    ++at;
  }
  return line;
}

std::size_t Ini_Document::full_length(std::string_view value) const {
  const auto begin = static_cast<std::size_t>(value.data() - bytes_.data());
  if (value.data() < bytes_.data() || begin > bytes_.size()) return value.size();
  std::size_t end = begin;
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n' && bytes_[end] != '\0') {
    ++end;
  }
  return end - begin;
}

void Ini_Document::for_each_line(const std::function<void(const Ini_Text_Line&)>& visit) const {
  Ini_Line_Reader reader(bytes_);
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::nothing) {
      std::string_view text = line->substr(0, line->find('\r'));
      if (!text.empty() && !text.starts_with('#'))
        visit({false, text, {}, reader.line_number(), true});
      continue;
    }
    visit({parsed.kind == Ini_Line_Kind::header, parsed.name, parsed.value, reader.line_number()});
  }
}
