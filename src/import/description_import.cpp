/*
 * Reads in two passes: a walk over the lines gathers each mark section's entries into a map, then
 * a walk over that map turns each section into coordinates and fitted texts for the builder.
 * Nothing is added until the whole input has been seen, because a later section may have a lower
 * number. The builder's running count is the new number of the next mark. A bad coordinate drops
 * its section but not the run, so one pass reports the faults of all sections up to the limit.
 */
#include "import/description_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "description/description.h"
#include "import/mark_texts.h"
#include "ini/io_ini.h"

namespace {

// A mark section as the file holds it: its header's line and each key's first entry.
struct Section {
  std::size_t line = 0;
  std::array<std::optional<Ini_Text_Line>, DESCRIPTION_MARK_KEYS.size()> keys;
};

}  // namespace

// Only the first line that is neither blank nor starts with # decides; an indented header gives
// false, since the bracket must be the line's first byte.
bool Import_Is_Description(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view line = bytes.substr(0, end);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && line[0] != '#') {
      // "[MapInfo]", not a JSON array ("[{", "[1,").
      const std::size_t close = line.find(']');
      // A search that finds nothing gives npos, which exceeds any close: "[MapInfo]" passes with
      // close at 8, while "[1,2]" fails because its comma at 2 comes before the bracket at 4. "[]"
      // fails on close > 1.
      return line[0] == '[' && close != std::string_view::npos && close > 1 &&
             line.find_first_of("{\"[,", 1) > close;
    }
    // The last line may have no LF; end is then the size, and end + 1 would run past the view.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  return false;
}

void Import_Description(std::string_view bytes, Import_Builder& into) {
  into.call_marks("section", "sections");
  const Import_Messages& messages = into.messages();
  // The ascending order of the keys is what renumbers the marks, and inserting into a std::map
  // moves no element, so the pointer in stays valid.
  std::map<std::uint64_t, Section> sections;  // by number
  Section* in = nullptr;                      // the mark section being read, if any
  bool in_map = false;
  std::optional<std::string_view> map_name;
  Ini_For_Each_Line(bytes, [&](const Ini_Text_Line& line) {
    if (line.header) {
      in_map = line.name == DESCRIPTION_MAP_SECTION;
      in = nullptr;
      const auto n = Description_Mark_Of(line.name);
      if (!n) return;
      const auto [it, first] = sections.try_emplace(*n, Section{line.number, {}});
      if (first) {
        in = &it->second;
      } else {
        messages.sink.add(messages.where, line.number, Severity::warning, "repeated sections",
                          "[" + std::string(line.name) + "] appears again (first at line " +
                              std::to_string(it->second.line) + "): the first is read");
      }
      // After a repeated header in stays null, so its entries are dropped and never fill keys the
      // first section lacks.
      return;
    }
    if (in_map && !map_name && Ini_Prefix_Matches(line.name, DESCRIPTION_MAP_KEYS[0])) {
      map_name = line.value;
    }
    if (in == nullptr) return;
    for (std::size_t k = 0; k < DESCRIPTION_MARK_KEYS.size(); ++k) {
      // The first entry for a key wins, and the search goes on after a match, as one entry may
      // match several names.
      if (!in->keys[k] && Ini_Prefix_Matches(line.name, DESCRIPTION_MARK_KEYS[k].name)) {
        in->keys[k] = line;
      }
    }
  });
  if (map_name) into.name_map(*map_name);
  if (sections.empty()) {
    messages.sink.add(
        messages.where, std::nullopt, Severity::error, "no rows",
        "no " + Description_Mark_Header(0) + " section or any other: there is nothing to import");
    return;
  }
  std::string scratch;
  std::size_t renumbered = 0;
  bool all_placed = true;
  std::optional<std::pair<std::uint64_t, std::size_t>> first_renumbered;  // its number, its mark
  for (const auto& [n, section] : sections) {
    const std::string in_section = " in [" + Description_Mark_Section(n) + "]";
    // Tested before each section, so exactly MAX_GEOMARK sections pass and only one more is an
    // error.
    if (into.full()) {
      messages.sink.add(messages.where, section.line, Severity::error, "marks beyond the limit",
                        "more than " + std::to_string(MAX_GEOMARK) +
                            " sections: a map holds at most " + std::to_string(MAX_GEOMARK) +
                            " marks");
      return;
    }
    // With sections 0, 1, 3 and 4, the count is 2 at section 3 and 3 at section 4: two are
    // renumbered, and the first pair kept is {3, 2}.
    if (n != into.count()) {
      if (renumbered++ == 0) first_renumbered = {n, into.count()};
    }
    Mark_Coord at{};
    Mark_Text texts{};
    Import_Fitting fitting{};
    bool placed = true;
    for (std::size_t k = 0; k < DESCRIPTION_MARK_KEYS.size(); ++k) {
      const Description_Mark_Key& key = DESCRIPTION_MARK_KEYS[k];
      const auto& entry = section.keys[k];
      if (key.coordinate != nullptr) {
        // A missing entry and an unreadable one both end as INI_NO_VALUE; entry tells them apart
        // for the message and its line.
        const std::int32_t value = entry ? Ini_Integer(entry->value) : INI_NO_VALUE;
        if (value == INI_NO_VALUE) {
          messages.sink.add(
              messages.where, entry ? entry->number : section.line, Severity::error,
              "bad coordinates",
              entry ? std::string(key.name) + in_section + " is \"" + std::string(entry->value) +
                          "\", not an integer"
                    : "[" + Description_Mark_Section(n) + "] has no " + std::string(key.name));
          placed = false;
        }
        at.*key.coordinate = value;
        continue;
      }
      const std::string_view value = entry ? entry->value : std::string_view();
      // The field's offset in MARK_FIELDS is its index in fitting; coordinate keys never get here.
      const std::size_t f = static_cast<std::size_t>(key.field - MARK_FIELDS.data());
      fitting[f] = Import_Fit_Text(key.name, value, value.size(), key.field->of(texts),
                                   entry ? entry->number : section.line, messages, scratch);
    }
    if (placed) into.add(section.line, at, texts, fitting);
    all_placed = all_placed && placed;
  }
  // A dropped section leaves the count behind, so later numbers would differ for that reason
  // alone; the note is given only when every section was placed.
  if (renumbered > 0 && all_placed) {
    const auto [n, mark] = *first_renumbered;
    messages.sink.add(messages.where, sections.at(n).line, Severity::note, "renumbered",
                      std::to_string(renumbered) + (renumbered == 1 ? " section" : " sections") +
                          " renumbered from 0 in the order of their numbers, the first here: [" +
                          Description_Mark_Section(n) + "] is now [" +
                          Description_Mark_Section(mark) + "]");
  }
}
