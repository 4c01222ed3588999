// generate.h - random descriptions that take every rule of the format, for
// differential and round-trip tests and their fuzz targets' seeds.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

// What the generator draws questions and values from.
extern const std::vector<std::string> kSections;
extern const std::vector<std::string> kKeys;

// Picks from the generator's raw output, the same on every platform.
std::size_t pick(std::mt19937& rng, std::size_t n);

template <class T>
const T& any(std::mt19937& rng, const std::vector<T>& from) {
  return from[pick(rng, from.size())];
}

// A text for a mark: pieces of plain text, quotes, delimiters, UTF-8 of every
// length, invalid UTF-8; now and then longer than any field.
std::string random_text(std::mt19937& rng);

// A whole mark section [GeoMark<index>] with random coordinates (extremes
// too) and texts; its last line has no line end.
std::string random_mark(std::mt19937& rng, std::size_t index);

// A description full of what the rules have to get right: prefix collisions,
// repeated sections, empty values, comments, stray entries, overlong lines,
// lines without '=', NUL bytes, mixed line ends, a byte-order mark, and
// whole marks with extreme coordinates and texts of every kind.
std::string random_description(std::mt19937& rng);

// A map as people write one: [MapInfo], then whole marks in order, now and
// then with a key missing or repeated, an empty or repeated section, a
// section the loader never asks for, a header without a name, or a later
// mark's section standing early.
std::string random_map(std::mt19937& rng);
