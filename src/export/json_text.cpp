#include "export/json_text.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "io/byte_words.h"

namespace {

// How a byte is written inside a JSON string: 0 as it is, 1 escaped by a
// letter (the table's second row), 2 as \u00xx.
constexpr std::array<char, 128> kEscape = [] {
  std::array<char, 128> escape{};
  for (std::size_t c = 0; c < 0x20; ++c) escape[c] = 'u';
  escape['\b'] = 'b';
  escape['\t'] = 't';
  escape['\n'] = 'n';
  escape['\f'] = 'f';
  escape['\r'] = 'r';
  escape['"'] = '"';
  escape['\\'] = '\\';
  return escape;
}();

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// How many continuation bytes a lead byte takes, and the range its first
// continuation must lie in (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 for a byte that cannot start a character.
struct Lead {
  int more;
  unsigned char low, high;
};

Lead lead(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

void append_escaped(Text_Sink& out, unsigned char c, bool script_safe) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  const char how = c < 0x80 ? kEscape[c] : 0;
  if (how == 'u' || (script_safe && (c == '<' || c == '>' || c == '&'))) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else if (how != 0) {
    out += '\\';
    out += how;
  } else {
    out += static_cast<char>(c);
  }
}

bool is_plain(unsigned char c, bool script_safe) {
  return c < 0x80 && kEscape[c] == 0 && !(script_safe && (c == '<' || c == '>' || c == '&'));
}

// How many bytes from the start of text go into a JSON string as they are:
// eight at a time while none of them is special, as most texts are plain.
std::size_t plain_run(std::string_view text, bool script_safe) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t word = Byte_Word(text.data() + i);
    if (Byte_Word_Has_High(word) || Byte_Word_Has_Below(word, 0x20) || Byte_Word_Has(word, '"') ||
        Byte_Word_Has(word, '\\') ||
        (script_safe &&
         (Byte_Word_Has(word, '<') || Byte_Word_Has(word, '>') || Byte_Word_Has(word, '&')))) {
      break;
    }
  }
  while (i < text.size() && is_plain(static_cast<unsigned char>(text[i]), script_safe)) ++i;
  return i;
}

}  // namespace

void Json_Append_String(Text_Sink& out, std::string_view text, bool script_safe) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of plain ASCII go in one piece.
    const std::size_t plain = i + plain_run(text.substr(i), script_safe);
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      append_escaped(out, c, script_safe);
      ++i;
      continue;
    }
    const Lead l = lead(c);
    if (l.more == 0) {  // no character starts here
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool valid = true;
    for (int k = 0; k < l.more; ++k, ++end) {
      if (end == text.size()) {  // the text ends inside the character
        valid = false;
        break;
      }
      const auto next = static_cast<unsigned char>(text[end]);
      const unsigned char low = k == 0 ? l.low : 0x80, high = k == 0 ? l.high : 0xBF;
      if (next < low || next > high) {
        valid = false;
        break;
      }
    }
    if (valid) {
      out.append(text.substr(i, end - i));
    } else {
      out += kReplacement;  // the byte that broke the character is read again on its own
    }
    i = end;
  }
  out += '"';
}

void Json_Append_Number(Text_Sink& out, double value) {
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out += std::string_view(digits.data(), result.ptr);
}
