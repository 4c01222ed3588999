// utf8.h - texts from users' files: fitting them into fixed-size fields
// without splitting a character, checking them, trimming blanks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// How many leading bytes of text to keep so that it fits in limit bytes.
// When text is valid UTF-8 (an incomplete character at its very end is
// allowed, as left by a cut line), the cut falls before a character that
// would not fit whole; any other byte string is cut at the limit.
std::size_t Utf8_Fit(std::string_view text, std::size_t limit);

// True when text is well-formed UTF-8 throughout (no overlong forms, no
// surrogates, nothing above U+10FFFF, no incomplete character).
bool Utf8_Valid(std::string_view text);

// text without the blanks and tabs around it.
std::string_view Text_Trimmed(std::string_view text);

// Whether c is white space as XML and HTML count it: a blank, a tab or a line break.
constexpr bool Text_White(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// text without the white space (Text_White) around it.
std::string_view Text_White_Trimmed(std::string_view text);

// text with its ASCII capitals made small, for names matched in any case.
std::string Text_Ascii_Lower(std::string_view text);

// Whether a and b are the same text with ASCII letters in any case, without
// a copy; inline, as the readers ask it of every name.
inline bool Text_Ascii_Same(std::string_view a, std::string_view b) {
  const auto small = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&small](char x, char y) { return small(x) == small(y); });
}

// Appends the UTF-8 bytes of the character c (a Unicode scalar value) to out.
void Utf8_Append(std::string& out, char32_t c);
