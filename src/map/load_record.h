// load_record.h - what the loader asked of a description, and what answered.
//
// Private to the map unit. The loader asks its questions in one fixed
// order: MAP_NAME, B and GeoMark in [MapInfo], then X, Y, Name, Info and Tel
// of [GeoMark0], [GeoMark1], ... up to the question that ends the marks.
// The record keeps the answer to each, in that order, and judges nothing;
// the report (load_report.h) reads it once the load is over. A large map
// asks 40,803 questions, so an answer is kept in 8 bytes: those that came
// from another section or key (rare) keep their whole entry beside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description/description.h"
#include "ini/ini_view.h"
#include "io/diagnostics.h"
#include "io/huge_pages.h"
#include "marks/marks.h"

class Load_Record {
 public:
  // room: memory to keep the answers in while the record lives (the view's
  // spare room), used when it holds an answer to every question the loader
  // can ask; else the record takes its own, in the kind of pages that suit
  // expected_marks (see Marks).
  Load_Record(std::span<char> room, std::size_t expected_marks);

  using Answer = std::optional<Ini_View::Entry>;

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

  // The file could not be opened or read (errno).
  void unreadable(int error) { error_ = error; }
  // The answer to the next question, which asked key of section, as view
  // gave it. The first answer from a section's own header also keeps the
  // entries there that repeat a key asked of it (see hidden()).
  void answer(const Answer& found, std::string_view section, std::string_view key, Ini_View& view);
  // The integer the B or GeoMark switch gave (INI_NO_VALUE for none).
  void switch_value(std::int32_t value) { switches_.push_back(value); }

  int error() const { return error_; }
  std::size_t size() const { return size_; }
  // Whether an entry answered question index.
  bool answered(std::size_t index) const { return answers_[index].line != 0; }
  // The answer to question index, of the file of bytes, asked of section
  // (question(index).section, which the entry views when it answered itself;
  // then its header_line is 0, as no pass needs it).
  Answer found(std::size_t index, std::string_view bytes, std::string_view section) const {
    const Kept& kept = answers_[index];
    if (kept.line == 0) return std::nullopt;
    if (!kept.as_asked) return other(index);
    return Ini_View::Entry{section, key_of(index), bytes.substr(kept.value_offset, kept.value_size),
                           kept.line, 0};
  }
  // The value that answered question index (which was answered).
  std::string_view value(std::size_t index, std::string_view bytes) const {
    const Kept& kept = answers_[index];
    return kept.as_asked ? bytes.substr(kept.value_offset, kept.value_size) : other(index).value;
  }
  // The entries that did not answer as asked (another section or key), in
  // question order, with their question's index.
  const std::vector<std::pair<std::size_t, Ini_View::Entry>>& others() const { return others_; }
  // An entry that no question reaches: an earlier entry of its section has the same key.
  struct Hidden {
    std::string section;
    std::string_view key;
    std::size_t line, first_line;  // its line, and the line of the entry that answers
  };
  // The first Diagnostics::kShownOfAKind of them, in question order, and how many there are.
  const std::vector<Hidden>& hidden() const { return hidden_; }
  std::size_t hidden_count() const { return hidden_count_; }
  // The integers the switches gave, B first; GeoMark only when B was 1.
  const std::vector<std::int32_t>& switches() const { return switches_; }
  // Whether marks were asked for at all (both switches 1).
  bool marks_asked() const { return size() > kMapInfoKeys.size(); }
  // Whether the last question ended the marks, short of the capacity.
  bool marks_ended() const { return marks_asked() && size() < mark_question(MAX_GEOMARK, 0); }

 private:
  // Bit fields, as a file holds at most INI_FILE_MAX bytes and lines of
  // INI_LINE_MAX: a large map's answers then take 320 KiB, which counts
  // where each page costs a fault.
  struct Kept {
    std::uint64_t line : 27 = 0;  // 0: nothing answered
    std::uint64_t value_offset : 26 = 0;
    std::uint64_t value_size : 9 = 0;
    std::uint64_t as_asked : 1 = 0;  // the asked section and key answered, not others_
  };
  static_assert(sizeof(Kept) == 8);
  static_assert(INI_FILE_MAX + 1 < std::uint64_t{1} << 27 &&
                INI_FILE_MAX <= std::uint64_t{1} << 26 && INI_LINE_MAX < 1U << 9);

  // Room for every question the loader can ask, touched as used: in the
  // room given, or in own_room_; the first size_ hold answers.
  std::span<Kept> answers_;
  std::size_t size_ = 0;
  Huge_Buffer own_room_;
  std::vector<std::pair<std::size_t, Ini_View::Entry>> others_;
  std::vector<std::int32_t> switches_;
  int error_ = 0;
  std::size_t last_header_ = 0;  // the header line of the last answer
  std::vector<Hidden> hidden_;
  std::size_t hidden_count_ = 0;
  // The entry of others_ for question index.
  const Ini_View::Entry& other(std::size_t index) const;
  // Keeps the entries of section that repeat a key asked of it.
  void keep_hidden(std::string_view section, Ini_View& view);
};
