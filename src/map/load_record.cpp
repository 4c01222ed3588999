#include "map/load_record.h"

#include <algorithm>
#include <memory>
#include <span>

namespace {

// The index of key in keys (all of them non-empty), or keys.size(). Sizes and
// first bytes rule out most keys without a call to compare them.
std::size_t index_of(std::string_view key, std::span<const std::string_view> keys) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].size() == key.size() && keys[k].front() == key.front() && keys[k] == key) return k;
  }
  return keys.size();
}

}  // namespace

Load_Record::Load_Record(std::span<char> room, std::size_t expected_marks) {
  constexpr std::size_t kAll = mark_question(MAX_GEOMARK, 0);
  void* at = room.data();
  std::size_t left = room.size();
  if (std::align(alignof(Kept), kAll * sizeof(Kept), at, left) == nullptr) {
    const std::size_t used = mark_question(std::min(expected_marks, MAX_GEOMARK), 0) * sizeof(Kept);
    own_room_ = Huge_Buffer(kAll * sizeof(Kept), used);  // mapped, its pages touched as used
    at = own_room_.data();
  }
  answers_ = std::span(static_cast<Kept*>(at), kAll);
}

Load_Record::Question Load_Record::question(std::size_t index) {
  if (index < kMapInfoKeys.size()) {
    return {std::string(DESCRIPTION_MAP_SECTION), kMapInfoKeys[index], std::nullopt, index};
  }
  const std::size_t mark = (index - kMapInfoKeys.size()) / kMarkKeys.size();
  const std::size_t k = (index - kMapInfoKeys.size()) % kMarkKeys.size();
  return {Description_Mark_Section(mark), kMarkKeys[k], mark, k};
}

void Load_Record::answer(const Answer& found, std::string_view section, std::string_view key,
                         Ini_View& view) {
  Kept kept;
  if (found) {
    const std::string_view bytes = view.bytes();
    // The masks change nothing (see the asserts on Kept); they show the fields fit.
    kept.line = found->line & ((1U << 27) - 1);
    kept.value_offset =
        static_cast<std::size_t>(found->value.data() - bytes.data()) & ((1U << 26) - 1);
    kept.value_size = found->value.size() & ((1U << 9) - 1);
    kept.as_asked = found->section == section && found->key == key;
    if (!kept.as_asked) others_.emplace_back(size_, *found);
  }
  std::construct_at(&answers_[size_++], kept);
  // The loader asks a section's keys in a row: look at each section once,
  // while the view still holds its entries.
  if (found && found->header_line != last_header_) {
    last_header_ = found->header_line;
    if (found->section == section) keep_hidden(section, view);
  }
}

void Load_Record::keep_hidden(std::string_view section, Ini_View& view) {
  const std::span<const std::string_view> keys =
      section == DESCRIPTION_MAP_SECTION ? std::span<const std::string_view>(kMapInfoKeys)
                                         : std::span<const std::string_view>(kMarkKeys);
  std::array<std::size_t, kMarkKeys.size()> first{};  // the line of each key's first entry
  const auto take = [&](const Ini_View::Entry& entry) {
    const std::size_t k = index_of(entry.key, keys);
    if (k == keys.size()) return;
    if (first[k] == 0) {
      first[k] = entry.line;
    } else if (++hidden_count_ <= Diagnostics::kShownOfAKind) {
      hidden_.push_back({std::string(section), keys[k], entry.line, first[k]});
    }
  };
  // Nearly always the view still holds the section's entries: no call a visit.
  if (const auto held = view.held_entries_of_first(section)) {
    for (const Ini_View::Entry& entry : *held) take(entry);
  } else {
    view.for_each_entry_of_first(section, take);
  }
}

const Ini_View::Entry& Load_Record::other(std::size_t index) const {
  return std::lower_bound(others_.begin(), others_.end(), index,
                          [](const auto& entry, std::size_t i) { return entry.first < i; })
      ->second;
}
