#include "map/shared_marks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#include "io/byte_words.h"

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The pairs (first, later) of indexes whose keys are equal; keys[i] is mark i's.
template <class Key>
Pairs equal_pairs(const std::vector<Key>& keys) {
  const std::size_t n = keys.size();
  // A sorted copy of the indexes puts marks with equal keys side by side.
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
    return std::pair(keys[a], a) < std::pair(keys[b], b);
  });
  Pairs out;
  for (std::size_t k = 1, first = 0; k < n; ++k) {
    if (keys[order[k]] != keys[order[first]]) {
      first = k;
    } else {
      out.emplace_back(order[first], order[k]);
    }
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// A table of slots for any_equal: at least twice as many as the marks, each
// the index of a mark plus one, 0 when empty. Two bytes a slot, and one table
// for both checks, so that few pages are touched.
std::vector<std::uint16_t> empty_slots(std::size_t n) {
  static_assert(MAX_GEOMARK < 0xFFFF);
  std::size_t size = 16;
  while (size < 2 * n) size <<= 1;
  return std::vector<std::uint16_t>(size);
}

// True when two of the n keys key(i) are equal: an open-addressing table,
// which tells most maps apart from those that share in one pass, where
// sorting the keys took a dozen. The slots are empty before, not after.
template <class Key_Of>
bool any_equal(std::size_t n, Key_Of key, std::vector<std::uint16_t>& slots) {
  const std::size_t size = slots.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = key(i);
    // Fibonacci hashing spreads keys that differ only in their low or high bits.
    std::size_t at = static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> 32) & (size - 1);
    for (; slots[at] != 0; at = (at + 1) & (size - 1)) {
      if (key(slots[at] - 1U) == k) return true;
    }
    slots[at] = static_cast<std::uint16_t>(i + 1);
  }
  return false;
}

}  // namespace

Map_Shared_Marks Map_Find_Shared_Marks(const Marks& marks) {
  Map_Shared_Marks shared;
  const std::size_t n = marks.count();
  const auto coords = marks.coords();
  const auto texts = marks.texts();
  // X and Y in one word: one compare a pair.
  const auto place = [&coords](std::size_t i) {
    return std::uint64_t{static_cast<std::uint32_t>(coords[i].X)} << 32 |
           static_cast<std::uint32_t>(coords[i].Y);
  };
  const auto name = [&texts](std::size_t i) { return Mark_Field_Text(texts[i].Name); };
  // Eight bytes at a time, each word mixed in by a multiply and a shift, to
  // the word that holds the text's end; a tie of hashes only sends the
  // names to be compared whole.
  static_assert(sizeof(Mark_Text::Name) % 8 == 0);
  const auto name_hash = [&texts](std::size_t i) {
    std::uint64_t hash = 0;
    const auto mix = [&hash](std::uint64_t word) {
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
      hash ^= hash >> 29;
    };
    if constexpr (std::endian::native == std::endian::little) {
      const char* field = texts[i].Name.data();
      for (std::size_t at = 0; at < sizeof(Mark_Text::Name); at += 8) {
        std::uint64_t word = Byte_Word(field + at);
        // The field's last byte is never text (Mark_Field_Text).
        if (at + 8 == sizeof(Mark_Text::Name)) word &= ~(std::uint64_t{0xFF} << 56);
        if (const std::size_t end = Byte_Word_Find(word, 0); end < 8) {
          mix(word & ((std::uint64_t{1} << (8 * end)) - 1));  // the bytes before the first NUL
          break;
        }
        mix(word);
      }
    } else {
      for (const char c : Mark_Field_Text(texts[i].Name)) mix(static_cast<unsigned char>(c));
    }
    return hash;
  };
  std::vector<std::uint16_t> slots = empty_slots(n);
  if (any_equal(n, place, slots)) {
    std::vector<std::uint64_t> place_of(n);
    for (std::size_t i = 0; i < n; ++i) place_of[i] = place(i);
    shared.places = equal_pairs(place_of);
  }
  // Half of each hash is enough to tell most names apart (a tie only sends
  // the names to be sorted); each is written before it is read.
  const auto hashes = std::make_unique_for_overwrite<std::uint32_t[]>(n);
  for (std::size_t i = 0; i < n; ++i) hashes[i] = static_cast<std::uint32_t>(name_hash(i));
  std::fill(slots.begin(), slots.end(), std::uint16_t{0});
  if (any_equal(n, [&hashes](std::size_t i) { return hashes[i]; }, slots)) {
    // The hash first, so that sorting compares whole names only when hashes tie.
    std::vector<std::pair<std::uint64_t, std::string_view>> name_of(n);
    for (std::size_t i = 0; i < n; ++i) name_of[i] = {hashes[i], name(i)};
    shared.names = equal_pairs(name_of);
  }
  return shared;
}
