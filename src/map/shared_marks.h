// shared_marks.h - marks that stand at the same place or bear the same name.
//
// Often a copy-and-paste slip, sometimes meant: the report says them as
// notes, the map page draws a shared place as one dot and lists both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "map/map.h"

// Pairs (earlier, later) of marks of the map that share a value, one pair
// for each later mark and the first mark it repeats, ordered by the later.
struct Map_Shared_Marks {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;  // the same X and Y
  std::vector<std::pair<std::uint32_t, std::uint32_t>> names;   // the same Name
};

// The marks that share a place or a name; in time n log n, and with next to
// no memory when none do (as in most maps).
Map_Shared_Marks Map_Find_Shared_Marks(const Marks& marks);
