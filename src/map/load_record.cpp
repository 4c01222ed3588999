/*
 * Turns question numbers into sections and keys, and reads back from the index which entry
 * answered each. An answer that matched as asked is rebuilt on demand; the others come from
 * others_, filled while the loader asks. The repeated keys are listed and counted through one
 * test, repeats_said, so both cover the same sections, though only the list is capped.
 */
#include "map/load_record.h"

#include <algorithm>
#include <span>

#include "ini/ini_line.h"

Load_Record::Question Load_Record::question(std::size_t index) {
  if (index < kMapInfoKeys.size()) {
    return {std::string(DESCRIPTION_MAP_SECTION), kMapInfoKeys[index], std::nullopt, index};
  }
  // With three map keys and five mark keys, index 14 gives (14 - 3) / 5 = 2 and remainder 1: key Y
  // of GeoMark2.
  const auto [section, k] = asks(index);
  const std::size_t mark = section - Description_Index::mark_section(0);
  return {Description_Mark_Section(mark), kMarkKeys[k], mark, k};
}

Ini_Entry Load_Record::entry_of(const Description_Index::Answer& answer) const {
  const Ini_Document& document = index_.document();
  const std::size_t header = document.headers()[document.header_of(answer.offset)];
  return {document.name_at(header), answer.key, answer.value, document.line_of(answer.offset),
          document.line_of(header)};
}

Load_Record::Answer Load_Record::found(std::size_t index, std::string_view section) const {
  const auto [s, k] = asks(index);
  const auto answer = index_.answer(s, k);
  if (!answer) return std::nullopt;
  if (!answer->as_asked) {
    // The search needs others_ sorted by index, which holds because asked() appends in question
    // order. The result is dereferenced unchecked, so index must be a question already asked.
    return std::lower_bound(others_.begin(), others_.end(), index,
                            [](const auto& other, std::size_t i) { return other.first < i; })
        ->second;
  }
  return Ini_Entry{section, answer->key, answer->value, index_.document().line_of(answer->offset),
                   0};
}

bool Load_Record::repeats_said(std::size_t section) const {
  const std::size_t first =
      section == Description_Index::kMapSection ? 0 : mark_question(section - 1, 0);
  const std::size_t keys =
      section == Description_Index::kMapSection ? kMapInfoKeys.size() : kMarkKeys.size();
  // Stopping at size_ leaves out questions the loader never reached: if it ended at question 14,
  // only 13 and 14 count for GeoMark2.
  for (std::size_t i = first; i < first + keys && i < size_; ++i) {
    const auto [s, k] = asks(i);
    const auto answer = index_.answer(s, k);
    if (answer && answer->named_section) return true;
  }
  return false;
}

std::size_t Load_Record::hidden_count() const {
  std::size_t count = 0;
  // A section's repeats stand together: its first repeat stands for all of them.
  std::uint32_t last = ~std::uint32_t{0};
  for (const auto& [section, offset] : index_.repeats()) {
    if (section == last) continue;
    last = section;
    if (repeats_said(section)) count += index_.repeat_count(section);
  }
  return count;
}

std::vector<Load_Record::Hidden> Load_Record::hidden() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> said;
  for (const auto& repeat : index_.repeats()) {
    if (repeats_said(repeat.first)) said.push_back(repeat);
  }
  // In question order: by section, and in one section by line.
  std::stable_sort(said.begin(), said.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Cut only after sorting, so the earliest in question order are kept and the costly line parsing
  // below runs for those alone.
  if (said.size() > Diagnostics::kShownOfAKind) said.resize(Diagnostics::kShownOfAKind);
  const Ini_Document& document = index_.document();
  std::vector<Hidden> hidden;
  for (const auto& [section, offset] : said) {
    // The entry's key, and the line of the first entry of its section with that key.
    const std::size_t header = document.headers()[document.header_of(offset)];
    const std::string_view bytes = document.bytes();
    // Starts one line number early, as the header is the first line read, and ends before the
    // repeat, so the repeat cannot match itself.
    Ini_Line_Reader reader(bytes.substr(header, offset - header), document.line_of(header) - 1);
    std::string_view line = bytes.substr(offset, INI_LINE_MAX);
    const std::string_view key = INI_Classify_Line(line.substr(0, line.find('\n'))).name;
    std::size_t first_line = 0;
    while (const auto text = reader.next()) {
      const Ini_Line parsed = INI_Classify_Line(*text);
      if (parsed.kind == Ini_Line_Kind::entry && parsed.name == key) {
        first_line = reader.line_number();
        break;
      }
    }
    const auto keys = section == Description_Index::kMapSection
                          ? std::span<const std::string_view>(kMapInfoKeys)
                          : std::span<const std::string_view>(kMarkKeys);
    // The key is taken from the constant array, not from the document's bytes, so the result does
    // not view the document.
    const auto k = std::find(keys.begin(), keys.end(), key);
    hidden.push_back(
        {std::string(document.name_at(header)), *k, document.line_of(offset), first_line});
  }
  return hidden;
}
