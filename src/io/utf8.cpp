#include "io/utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "io/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Where the well-formed ASCII and two-byte characters from i (a character's
// start) end, or at least where the first byte past ASCII stands: sixteen or
// eight bytes at a time, as most of nearly every text is. It stops at a
// character's start.
std::size_t plain_end(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  // 1 when the last byte before i is a two-byte character's lead.
  unsigned carry = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if ((high | carry) == 0) continue;
    // As signed bytes: continuations 0x80-0xBF are below -64; leads
    // 0xC2-0xDF, moved down by 66, are below -98 and nothing else is.
    const auto continuations =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const auto leads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(-66)), _mm_set1_epi8(-98))));
    if ((leads | continuations) != high || continuations != ((leads << 1 | carry) & 0xFFFF)) {
      // Byte by byte from the lead before the block, or the first byte past ASCII.
      return carry != 0 ? i - 1 : i + static_cast<std::size_t>(std::countr_zero(high));
    }
    carry = leads >> 15;
  }
  if (carry != 0) return i - 1;
#endif
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t high = Byte_Word(text.data() + i) & BYTE_WORD_HIGHS;
    if (high != 0) {
      return i + static_cast<std::size_t>(std::endian::native == std::endian::little
                                              ? std::countr_zero(high)
                                              : std::countl_zero(high)) /
                     8;
    }
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// True when text is well-formed UTF-8; with cut_end, a well-formed but
// incomplete character at its very end is allowed.
bool is_utf8(std::string_view text, bool cut_end) {
  std::size_t i = 0;
  while (i < text.size()) {
    i = plain_end(text, i);
    if (i >= text.size()) break;
    const auto lead = static_cast<unsigned char>(text[i]);
    // Two bytes, as most letters beyond ASCII in Latin scripts take, told at once.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < text.size() &&
        is_continuation(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // no overlong forms
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == text.size()) return cut_end;
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (byte < low || byte > high) : !is_continuation(byte)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::size_t Utf8_Fit(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  if (!is_utf8(text, true)) return limit;
  // The text is longer than limit here, so text[cut] exists. It is the first byte dropped: while
  // it continues a character, the cut moves back. For 61 C3 A9 and limit 2, A9 moves the cut to 1.
  std::size_t cut = limit;
  while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

bool Utf8_Valid(std::string_view text) {
  return is_utf8(text, false);
}

namespace {

template <class Drop>
std::string_view trimmed(std::string_view text, Drop drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view Text_Trimmed(std::string_view text) {
  return trimmed(text, [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view Text_White_Trimmed(std::string_view text) {
  return trimmed(text, Text_White);
}

void Utf8_Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Shifts bind tighter than |, so the high bits join the lead byte: U+00E9 gives C3 A9.
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Text_Ascii_Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return out;
}
