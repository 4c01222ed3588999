// byte_words.h - tests of eight bytes at once, so that a scan passes over
// plain text a word at a time and looks at single bytes only where one of
// them needs it.
#pragma once

#include <bit>
#include <cstddef>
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

// Where the first byte c stands among the eight bytes of word (as they stand
// in memory), or 8 when none is c.
inline std::size_t Byte_Word_Find(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (BYTE_WORD_ONES * c);
  if constexpr (std::endian::native == std::endian::little) {
    // A borrow spreads only above a zero byte, so the lowest flagged one is the first.
    const std::uint64_t zero = (x - BYTE_WORD_ONES) & ~x & BYTE_WORD_HIGHS;
    return zero == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(zero)) / 8;
  } else {
    // The first byte is the highest, where a borrow could flag a false one:
    // each byte is tested on its own seven low bits and its high bit.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    return zero == 0 ? 8 : static_cast<std::size_t>(std::countl_zero(zero)) / 8;
  }
}
