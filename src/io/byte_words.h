// byte_words.h - tests of eight bytes at once, so that a scan passes over
// plain text a word at a time and looks at single bytes only where one of
// them needs it.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t BYTE_WORD_ONES = 0x0101010101010101;
inline constexpr std::uint64_t BYTE_WORD_HIGHS = 0x8080808080808080;

// The eight bytes at at, in the machine's order.
inline std::uint64_t Byte_Word(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether any byte of word is below limit (at most 0x80). Exact as a yes or
// no: a borrow can only spread from a byte that is below it.
inline bool Byte_Word_Has_Below(std::uint64_t word, unsigned char limit) {
  return ((word - BYTE_WORD_ONES * limit) & ~word & BYTE_WORD_HIGHS) != 0;
}

// Whether any byte of word is c.
inline bool Byte_Word_Has(std::uint64_t word, unsigned char c) {
  return Byte_Word_Has_Below(word ^ (BYTE_WORD_ONES * c), 1);
}

// Whether any byte of word is 0x80 or above.
inline bool Byte_Word_Has_High(std::uint64_t word) {
  return (word & BYTE_WORD_HIGHS) != 0;
}
