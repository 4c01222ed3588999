// load_record.h - what the loader asked of a description, and what answered.
//
// Private to the map unit. The loader asks its questions in one fixed
// order: MAP_NAME, B and GeoMark in [MapInfo], then X, Y, Name, Info and Tel
// of [GeoMark0], [GeoMark1], ... up to the question that ends the marks.
// The index (description/description_index.h) holds the answer to each; the
// record adds how far the loader asked and what the switches gave, and
// judges nothing: the report (load_report.h) reads it once the load is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description/description.h"
#include "description/description_index.h"
#include "ini/ini_entry.h"
#include "marks/marks.h"

class Load_Record {
 public:
  explicit Load_Record(const Description_Index& index) : index_(index) {}

  using Answer = std::optional<Ini_Entry>;

  // The keys asked of [MapInfo], then those asked of each mark section.
  static constexpr auto kMapInfoKeys = DESCRIPTION_MAP_KEYS;
  static constexpr auto kMarkKeys = DESCRIPTION_MARK_KEY_NAMES;

  // A question, by its place in the order.
  struct Question {
    std::string section;              // MapInfo or GeoMark<mark>
    std::string_view key;             // one of the keys above
    std::optional<std::size_t> mark;  // the mark asked about, if any
    std::size_t key_index;            // in kMapInfoKeys, or in kMarkKeys for a mark
  };
  static Question question(std::size_t index);
  static std::string_view key_of(std::size_t index) {
    return index < kMapInfoKeys.size()
               ? kMapInfoKeys[index]
               : kMarkKeys[(index - kMapInfoKeys.size()) % kMarkKeys.size()];
  }
  // The index of the question for key k of mark m.
  static constexpr std::size_t mark_question(std::size_t m, std::size_t k) {
    return kMapInfoKeys.size() + m * kMarkKeys.size() + k;
  }
  // The section (Description_Index) and key a question asks.
  static std::pair<std::size_t, std::size_t> asks(std::size_t index) {
    if (index < kMapInfoKeys.size()) return {Description_Index::kMapSection, index};
    const std::size_t mark = (index - kMapInfoKeys.size()) / kMarkKeys.size();
    return {Description_Index::mark_section(mark),
            (index - kMapInfoKeys.size()) % kMarkKeys.size()};
  }

  // The loader asked the next question, which answer answered; the
  // integer a switch gave (INI_NO_VALUE for none).
  void asked(const Description_Index::Value& answer, std::size_t index) {
    if (!answer.as_asked) {
      const auto [section, k] = asks(index);
      others_.emplace_back(index, entry_of(*index_.answer(section, k)));
    }
    size_ = index + 1;
  }
  // The same for an answer that answered as asked.
  void asked_as_asked(std::size_t index) { size_ = index + 1; }
  void switch_value(std::int32_t value) { switches_.push_back(value); }

  const Description_Index& index() const { return index_; }
  int error() const { return index_.opened() ? 0 : index_.error(); }
  std::size_t size() const { return size_; }
  // Whether an entry answered question index.
  bool answered(std::size_t index) const {
    const auto [section, k] = asks(index);
    return index_.answer(section, k).has_value();
  }
  // The answer to question index, asked of section (question(index).section,
  // which the entry views when it answered as asked; then its header_line is
  // 0, as no pass needs it).
  Answer found(std::size_t index, std::string_view section) const;
  // The value that answered question index (which was answered).
  std::string_view value(std::size_t index) const {
    const auto [section, k] = asks(index);
    return index_.answer(section, k)->value;
  }
  // The entries that did not answer as asked (another section or key), in
  // question order, with their question's index.
  const std::vector<std::pair<std::size_t, Ini_Entry>>& others() const { return others_; }
  // An entry that no question reaches: an earlier entry of its section has the same key.
  struct Hidden {
    std::string section;
    std::string_view key;
    std::size_t line, first_line;  // its line, and the line of the entry that answers
  };
  // The first Diagnostics::kShownOfAKind of them, in question order, and how many there are.
  std::vector<Hidden> hidden() const;
  std::size_t hidden_count() const;
  // The integers the switches gave, B first; GeoMark only when B was 1.
  const std::vector<std::int32_t>& switches() const { return switches_; }
  // Whether marks were asked for at all (both switches 1).
  bool marks_asked() const { return size() > kMapInfoKeys.size(); }
  // Whether the last question ended the marks, short of the capacity.
  bool marks_ended() const { return marks_asked() && size() < mark_question(MAX_GEOMARK, 0); }

 private:
  // The whole entry of an answer: its header's name and line, and its own line.
  Ini_Entry entry_of(const Description_Index::Answer& answer) const;
  // Whether the repeated keys of section are said: it was asked, and
  // answered from a header named after it.
  bool repeats_said(std::size_t section) const;

  const Description_Index& index_;
  std::size_t size_ = 0;
  std::vector<std::pair<std::size_t, Ini_Entry>> others_;
  std::vector<std::int32_t> switches_;
};
