#include "ini/io_ini.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <system_error>

#include "ini/ini_line.h"
#include "io/byte_words.h"
#include "io/utf8.h"

Ini_Line_Reader::Ini_Line_Reader(std::string_view text)
    : rest_(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text) {}

Ini_Line_Reader::Ini_Line_Reader(std::string_view part, std::size_t line)
    : rest_(part), line_number_(line) {}

std::optional<std::string_view> Ini_Line_Reader::next() {
  if (rest_.empty()) return std::nullopt;
  const std::size_t lf = rest_.find('\n');
  const std::string_view line = rest_.substr(0, std::min(lf, INI_LINE_MAX));
  rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
  ++line_number_;
  return line;
}

namespace {

// Where a header name without ']' ends: at the first CR or LF.
std::size_t line_end(std::string_view text) {
  const auto end =
      std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
  return static_cast<std::size_t>(end - text.begin());
}

// Where a value ends: at the first CR, LF or NUL.
std::size_t value_end(std::string_view text) {
  // Eight bytes at a time while none is below 14, as nearly all bytes of a value are.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    // Only a hint: a tab (9) stops this loop too, and the byte loop below then decides.
    if (Byte_Word_Has_Below(Byte_Word(text.data() + i), 14)) break;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || c == '\0') return i;
  }
  return text.size();
}

}  // namespace

Ini_Line INI_Classify_Line(std::string_view line) {
  if (line.empty() || line[0] == '\r' || line[0] == '\n' || line[0] == '#' || line[0] == '\0') {
    return {};
  }
  if (line[0] == '[') {
    // Cuts at a NUL: in "[ab\0c]" it stands at 3, so body is the 2 bytes "ab". Without one, npos -
    // 1 is still large enough to take the whole rest.
    const std::string_view body = line.substr(1, line.find('\0') - 1);
    std::size_t end = body.find(']');
    if (end == std::string_view::npos) end = line_end(body);
    return {Ini_Line_Kind::header, body.substr(0, end), {}};
  }
  // The line ends at a NUL: one before the '=' leaves no entry. Keys are
  // short, so one loop looks for both without a library call.
  std::size_t eq = 0;
  while (eq < line.size() && line[eq] != '=') {
    if (line[eq] == '\0') return {};
    ++eq;
  }
  if (eq == line.size()) return {};
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = line.substr(eq + 1);
  return {Ini_Line_Kind::entry, key, value.substr(0, value_end(value))};
}

void Ini_For_Each_Line(std::string_view bytes,
                       const std::function<void(const Ini_Text_Line&)>& visit) {
  Ini_Line_Reader reader(bytes);
  while (const auto line = reader.next()) {
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::nothing) continue;
    visit({parsed.kind == Ini_Line_Kind::header, parsed.name, parsed.value, reader.line_number()});
  }
}

void Ini_Store_Text(std::string_view value, std::span<char> dst) {
  if (dst.empty()) return;
  // Clearing comes before the copy, which would otherwise be wiped. With 20 bytes and "abc", dst
  // holds abc, CR, twelve NULs and four untouched bytes.
  std::fill_n(dst.begin(), std::min<std::size_t>(16, dst.size()), '\0');
  const std::size_t length = Utf8_Fit(value, dst.size() - 1);
  std::copy_n(value.begin(), length, dst.begin());
  dst[length] = '\r';
}

void Ini_Copy_Field(std::span<const char> src, std::span<char> dst) {
  std::string_view text(src.data(), src.size());
  text = text.substr(0, text.find('\r'));
  Ini_Fit_Field(text.substr(0, text.find('\0')), dst);
}
