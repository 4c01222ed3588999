// The line numbers of Ini_View: a checkpoint a block of bytes, counted once.
#include <cstring>

#include "ini/ini_view.h"

namespace {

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

void Ini_View::index_lines(std::span<std::uint32_t> lines) {
  lines_ = lines;
  std::uint32_t lfs = 0;
  for (std::size_t block = 0; block < lines_.size(); ++block) {
    lines_[block] = lfs;
    lfs += static_cast<std::uint32_t>(count_line_ends(bytes_.substr(block * kBlock, kBlock)));
  }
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

std::size_t Ini_View::next_header(std::size_t offset) const {
  const std::size_t at = bytes_.find("\n[", offset);
  return at == std::string_view::npos ? bytes_.size() : at + 1;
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
