// merge.h - new marks added to a map's, every mark already there in its place.
//
// The device finds a mark by its index, so a map's next edition keeps its
// marks first, unchanged, and adds the new ones after them. A new mark
// within near pixels of one already there whose name reads alike (letters
// in any case, accents and blanks folded away) is a near-duplicate: left
// out with a note at its line, unless duplicates are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "import/imported.h"
#include "io/diagnostics.h"

struct Import_Merge_Counts {
  std::size_t kept = 0, added = 0, skipped = 0;
};

// The marks of imported, whose first existing came from the map; counts what became of them.
Imported Import_Merge(Imported imported, std::size_t existing, double near, bool keep_duplicates,
                      Diagnostics& messages, Import_Merge_Counts& counts);

// A name as near-duplicates are told by: ASCII and Latin-1 letters in lower
// case without their accents (ß as ss), blanks and punctuation left out.
std::string Import_Folded_Name(std::string_view name);
