// merge.h - new marks added to a map's, every mark already there in its place.
//
// The device finds a mark by its index, so a map's next edition keeps its
// marks first, unchanged, and adds the new ones after them. A new mark
// within near pixels of one already there whose name reads alike (letters
// in any case, accents and blanks folded away) is a near-duplicate: left
// out with a note at its line, unless duplicates are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/imported.h"
#include "io/diagnostics.h"

struct Import_Merge_Counts {
  std::size_t kept = 0, added = 0, skipped = 0;
};

// What became of one new mark, for the author's review.
struct Import_Review_Row {
  std::string file;  // where it came from
  std::size_t line;
  std::string name;
  Mark_Coord at;
  std::optional<std::size_t> number;  // its number in the map; nullopt when left out
  std::optional<std::size_t> twin;    // the map's mark it nearly duplicates
  std::string twin_name;
  double away = 0;  // from the twin, in pixels
};

// The marks of imported, whose first existing came from the map; counts
// what became of them, and with review, a row for each new mark.
Imported Import_Merge(Imported imported, std::size_t existing, double near, bool keep_duplicates,
                      Diagnostics& messages, Import_Merge_Counts& counts,
                      std::vector<Import_Review_Row>* review = nullptr);

// A name as near-duplicates are told by: ASCII and Latin-1 letters in lower
// case without their accents (ß as ss), blanks and punctuation left out.
std::string Import_Folded_Name(std::string_view name);
