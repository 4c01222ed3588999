/*
 * Copies text byte by byte into markup, turning special characters into references and, for XML
 * alone, what XML cannot hold into U+FFFD.
 */
#include "export/markup_text.h"

#include <array>

#include "io/utf8.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The reference each byte that needs one is written as; empty for the rest.
constexpr std::array<std::string_view, 128> kReferences = [] {
  std::array<std::string_view, 128> table{};
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&quot;";
  return table;
}();

}  // namespace

void Export_Append_Markup(Text_Sink& out, std::string_view text, Markup markup) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && markup == Markup::xml) {
      // Taken from the lead byte alone: a stray 0x80 counts as 2 here, and the UTF-8 check then
      // refuses it.
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      const bool valid = i + length <= text.size() && Utf8_Valid(text.substr(i, length));
      out.append(valid ? text.substr(i, length) : kReplacement);
      // A bad sequence moves on one byte only: E2 82 'A' gives U+FFFD twice, then 'A'.
      i += valid ? length : 1;
      continue;
    }
    if (c < 0x80 && !kReferences[c].empty()) {
      out += kReferences[c];
    } else if (markup == Markup::xml && c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += kReplacement;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
}
