// oracles.h - answers the tests and the fuzz targets hold the core's
// against, worked out the plain way, independently of the code under test.
#pragma once

#include <cstddef>
#include <string>

#include "map/map.h"
#include "marks/marks.h"

// The bytes of the mark file qrlfs writes of map, built from its parts in
// memory; "" when the map was refused and no file is written.
std::string Reference_Mark_Image(const Map& map);

// The length of a longest common subsequence of a and b, two marks alike
// when the diff calls them the same (Diff_Same_Mark), by the textbook table.
std::size_t Reference_Common_Marks(const Marks& a, const Marks& b);
