#include "description/description_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>

#include "ini/io_ini.h"
#include "io/byte_words.h"

namespace {

// The keys of a list by the first byte of theirs (each list's keys start
// with different bytes), each with its first eight bytes as a word and the
// mask of its length, so that a key is told in one compare, and what a
// report looks at in its value (Description_Index::Answer::odd).
constexpr std::uint8_t kNoKey = 0xFF;
struct Key_Word {
  std::uint8_t k = kNoKey;
  std::uint8_t size = 0;
  bool text = false;        // a text, odd also when it starts with a blank or a NUL ends it
  std::uint16_t limit = 0;  // a longer value is odd
  std::uint64_t word = 0, mask = 0;
};
// The word of the bytes of text (at most eight), in the machine's order.
constexpr std::uint64_t word_of(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
  }
  return word;
}
template <std::size_t N>
constexpr std::array<Key_Word, 256> keys_by_first_byte(
    const std::array<std::string_view, N>& keys, const std::array<Description_Value, N>& values) {
  std::array<Key_Word, 256> table{};
  for (std::size_t k = 0; k < N; ++k) {
    if (keys[k].size() > 8) throw "a key longer than a word";
    const auto first = static_cast<unsigned char>(keys[k][0]);
    if (table[first].k != kNoKey) throw "two keys start with the same byte";
    // An integer of ten bytes or more may lie beyond 32 bits.
    const std::size_t limit = values[k].integer ? 9 : values[k].limit;
    if (limit > 0xFFFF) throw "a limit beyond 16 bits";
    table[first] = {static_cast<std::uint8_t>(k),
                    static_cast<std::uint8_t>(keys[k].size()),
                    !values[k].integer,
                    static_cast<std::uint16_t>(limit),
                    word_of(keys[k]),
                    word_of(std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", keys[k].size()))};
  }
  return table;
}
constexpr auto kMapKeyByByte = keys_by_first_byte(DESCRIPTION_MAP_KEYS, DESCRIPTION_MAP_VALUES);
constexpr auto kMarkKeyByByte =
    keys_by_first_byte(DESCRIPTION_MARK_KEY_NAMES, DESCRIPTION_MARK_VALUES);

}  // namespace

// The visitor that files each entry of the scan under the sections it can answer.
struct Description_Scan {
  explicit Description_Scan(Description_Index& to) : index(to), bytes(to.document_.bytes()) {}
  Description_Index& index;
  std::string_view bytes;
  // The sections the current header can answer, and the one it names exactly.
  std::array<std::size_t, 4> sections{};
  std::size_t count = 0;
  std::size_t own = 0;  // the section it names exactly, when named
  bool named = false;
  // The keys of its kind, and the answers its sections still lack: bit 8s + k
  // for key k of sections[s].
  const std::array<Key_Word, 256>* key_by_byte = &kMarkKeyByByte;
  std::span<const std::string_view> keys;
  std::uint64_t pending = 0;
  std::size_t header_offset = 0;
  bool has_entry = false;
  bool first_for_own = false;  // the header is the first with entries of the section it names
  std::uint64_t seen = 0;      // the exact keys met under it, when first_for_own
  // Nearly every header is a mark's own, after its entries' first, and its
  // other sections are answered: then an exact key it still lacks is filed
  // at once (entry()), and the rest take the whole way.
  bool plain_own = false;
  Description_Index::Section* own_section = nullptr;
  std::uint32_t own_shift = 0;  // 8 * the own section's place in sections
  // The order of the headers so far (Description_Index::in_order).
  bool map_seen = false;
  std::optional<std::uint64_t> last_number;

  [[gnu::always_inline]] void header(std::string_view name, std::size_t offset) {
    count = 0;
    named = false;
    plain_own = false;
    own_section = nullptr;
    has_entry = false;
    first_for_own = false;
    seen = 0;
    pending = 0;
    header_offset = offset;
    if (name.empty()) return;  // answers no section asked for
    if (Ini_Prefix_Matches(name, DESCRIPTION_MAP_SECTION)) {
      key_by_byte = &kMapKeyByByte;
      keys = DESCRIPTION_MAP_KEYS;
      sections[count++] = Description_Index::kMapSection;
      named = name.size() == DESCRIPTION_MAP_SECTION.size();
      own = Description_Index::kMapSection;
      index.in_order_ = index.in_order_ && named && !map_seen;
      map_seen = true;
      index.all_plain_ = index.all_plain_ && named;
    } else if (Ini_Prefix_Matches(name, DESCRIPTION_MARK_PREFIX)) {
      key_by_byte = &kMarkKeyByByte;
      keys = DESCRIPTION_MARK_KEY_NAMES;
      const std::string_view digits = name.substr(DESCRIPTION_MARK_PREFIX.size());
      // The marks whose names begin this one: n's digits begin its digits.
      std::size_t n = 0;
      for (std::size_t d = 0; d < digits.size() && d < 4; ++d) {
        if (digits[d] < '0' || digits[d] > '9') break;
        n = n * 10 + static_cast<std::size_t>(digits[d] - '0');
        if (n >= MAX_GEOMARK) break;
        sections[count++] = Description_Index::mark_section(n);
        if (n == 0) break;  // no other number starts with 0
      }
      // Nearly always the digits just read are all there is, a mark's number.
      const bool plain = count > 0 && count == digits.size() && (count == 1 || digits[0] != '0');
      const auto number =
          plain ? std::optional<std::uint64_t>(sections[count - 1] - 1) : Description_Mark_Of(name);
      if (number) {
        index.highest_mark_ = std::max(index.highest_mark_.value_or(0), *number);
        named = *number < MAX_GEOMARK;
        own = Description_Index::mark_section(static_cast<std::size_t>(*number));
      }
      index.in_order_ = index.in_order_ && number && (!last_number || *number > *last_number);
      if (number) last_number = number;
      index.all_plain_ = index.all_plain_ && number;
    } else {
      index.all_plain_ = false;
    }
    if (count == 0) return;
    auto& all = index.sections_;
    if (named && all[own].exact == 0)
      all[own].exact = static_cast<std::uint32_t>(header_offset + 1);
    const unsigned every_key = (1U << keys.size()) - 1;
    for (std::size_t s = 0; s < count; ++s) {
      pending |= std::uint64_t{every_key & ~all[sections[s]].answered} << (8 * s);
    }
    if (named && sections[count - 1] == own) {
      own_section = &all[own];
      own_shift = static_cast<std::uint32_t>(8 * (count - 1));
    }
  }

  // Whether a report looks at the value of the key (Description_Index::Answer::odd).
  bool odd(const Key_Word& key, std::string_view value) const {
    if (value.size() > key.limit) return true;
    if (!key.text) return false;
    const std::size_t end = static_cast<std::size_t>(value.data() - bytes.data()) + value.size();
    return value.starts_with(' ') || (end < bytes.size() && bytes[end] == '\0');
  }

  // The first entry of a header that can answer: the sections it holds entries for.
  [[gnu::noinline]] void first_entry() {
    auto& all = index.sections_;
    has_entry = true;
    for (std::size_t s = 0; s < count; ++s) {
      if (all[sections[s]].any == 0)
        all[sections[s]].any = static_cast<std::uint32_t>(header_offset + 1);
    }
    first_for_own = named && all[own].any == header_offset + 1;
    // Its other sections answered, only its own can take an answer.
    plain_own = own_section != nullptr && (pending & ~(std::uint64_t{0xFF} << own_shift)) == 0;
  }

  void entry(std::string_view key, std::string_view value, std::size_t offset, std::uint32_t) {
    if (!has_entry) {
      if (count == 0) return;
      first_entry();
    }
    if (plain_own) {
      // The key's first byte tells which key it can be; eight bytes from its
      // start are in the region, and the byte after a key is '=', so a word
      // compare tells an exact key or a longer one.
      const Key_Word& wanted = (*key_by_byte)[static_cast<unsigned char>(key[0])];
      const std::uint8_t k = wanted.k;
      if (k == kNoKey || (Byte_Word(key.data()) & wanted.mask) != wanted.word) return;
      const std::uint64_t bit = std::uint64_t{1} << (own_shift + k);
      if (key.size() == wanted.size && (pending & bit) != 0) {
        pending &= ~bit;
        seen |= std::uint64_t{1} << k;
        const bool is_odd = odd(wanted, value);
        own_section->keys[k] = {
            static_cast<std::uint32_t>(value.data() - bytes.data()),
            static_cast<std::uint16_t>(value.size()),
            static_cast<std::uint16_t>(key.size() | (Description_Index::kExactKey |
                                                     Description_Index::kExactSection |
                                                     (is_odd ? Description_Index::kOdd : 0U))
                                                        << 9)};
        own_section->answered |= (1U | (is_odd ? 1U << 8 : 0U) | 1U << 16) << k;
        return;
      }
    }
    auto& all = index.sections_;
    if (key.empty()) return;
    const Key_Word& wanted = (*key_by_byte)[static_cast<unsigned char>(key[0])];
    const std::uint8_t k = wanted.k;
    if (k == kNoKey || key.size() < wanted.size) return;
    // Eight bytes from the key's start are in the region (Ini_Document::bytes).
    std::uint64_t word = 0;
    std::memcpy(&word, key.data(), sizeof word);
    if ((word & wanted.mask) != wanted.word) return;
    const bool exact_key = key.size() == wanted.size;
    std::uint64_t answering = pending & (0x01010101ULL << k);
    if (answering != 0) {
      pending &= ~answering;
      // What the answer is, the same for each section it answers but the own one's name.
      const bool is_odd = odd(wanted, value);
      const unsigned flags =
          (exact_key ? Description_Index::kExactKey : 0U) | (is_odd ? Description_Index::kOdd : 0U);
      const Description_Index::Kept kept{static_cast<std::uint32_t>(value.data() - bytes.data()),
                                         static_cast<std::uint16_t>(value.size()),
                                         static_cast<std::uint16_t>(key.size() | flags << 9)};
      const std::uint32_t bits = (1U | (is_odd ? 1U << 8 : 0U)) << k;
      do {
        const std::size_t section =
            sections[static_cast<std::size_t>(__builtin_ctzll(answering)) / 8];
        Description_Index::Section& to = all[section];
        to.keys[k] = kept;
        std::uint32_t as_asked = 0;
        if (named && section == own) {
          to.keys[k].key_and_flags = static_cast<std::uint16_t>(
              to.keys[k].key_and_flags | Description_Index::kExactSection << 9);
          as_asked = exact_key ? 1U << (16 + k) : 0U;
        }
        to.answered |= bits | as_asked;
        answering &= answering - 1;
      } while (answering != 0);
    }
    if (first_for_own && exact_key) {
      const std::uint64_t bit = std::uint64_t{1} << k;
      if ((seen & bit) == 0) {
        seen |= bit;
      } else if (++all[own].repeats <= Diagnostics::kShownOfAKind) {
        index.repeats_.emplace_back(static_cast<std::uint32_t>(own),
                                    static_cast<std::uint32_t>(offset));
      }
    }
  }
};

Description_Index::Description_Index(const std::filesystem::path& path)
    : document_(path, sizeof(Section) * kSections) {
  // The room is zero-filled memory, whose bytes are sections with nothing.
  sections_ = std::span(std::launder(reinterpret_cast<Section*>(document_.reader_room().data())),
                        kSections);
  document_.scan(Description_Scan(*this));
}

std::optional<std::size_t> Description_Index::section_named(std::string_view name) {
  if (name == DESCRIPTION_MAP_SECTION) return kMapSection;
  const auto n = Description_Mark_Of(name);
  if (!n || *n >= MAX_GEOMARK) return std::nullopt;
  return mark_section(static_cast<std::size_t>(*n));
}

std::optional<std::size_t> Description_Index::exact_header(std::size_t section) const {
  if (section >= sections_.size() || sections_[section].exact == 0) return std::nullopt;
  return sections_[section].exact - 1;
}

std::optional<std::size_t> Description_Index::first_with_entries(std::size_t section) const {
  if (section >= sections_.size() || sections_[section].any == 0) return std::nullopt;
  return sections_[section].any - 1;
}

bool Description_Index::only_sections_up_to(std::optional<std::size_t> last) const {
  return all_plain_ && (!highest_mark_ || (last && *highest_mark_ <= *last));
}

void Description_Index::for_each_named_header(
    const std::function<void(std::string_view, std::size_t)>& visit) const {
  for (const std::uint32_t offset : document_.headers()) {
    const std::string_view name = document_.name_at(offset);
    if (!name.empty()) visit(name, offset);
  }
}

void Description_Index::build_name_index() {
  if (name_index_built_) return;
  name_index_built_ = true;
  for (const std::uint32_t offset : document_.headers()) {
    if (!document_.name_at(offset).empty()) by_name_.push_back(offset);
  }
  std::stable_sort(by_name_.begin(), by_name_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return document_.name_at(a) < document_.name_at(b);
  });
}

void Description_Index::for_each_header_by_name(
    const std::function<void(std::string_view, std::size_t)>& visit) {
  build_name_index();
  for (const std::uint32_t offset : by_name_) visit(document_.name_at(offset), offset);
}

std::optional<std::size_t> Description_Index::exact_header_line_offset(std::string_view name) {
  if (const auto section = section_named(name)) return exact_header(*section);
  build_name_index();
  const auto at = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [this](std::uint32_t offset, std::string_view n) { return document_.name_at(offset) < n; });
  if (at == by_name_.end() || document_.name_at(*at) != name) return std::nullopt;
  return *at;
}

void Description_Index::for_each_repeated_header(
    const std::function<void(std::string_view, std::size_t, std::size_t)>& visit) {
  build_name_index();
  std::size_t first = 0;
  for (std::size_t i = 1; i < by_name_.size(); ++i) {
    const std::string_view name = document_.name_at(by_name_[i]);
    if (name != document_.name_at(by_name_[first])) {
      first = i;
      continue;
    }
    visit(name, by_name_[i], by_name_[first]);
  }
}
