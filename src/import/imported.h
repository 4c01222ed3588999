// imported.h - what an import read, before it is written as a description.
//
// Every reader (CSV, GeoJSON, GPX, KML) fills the one mark value, Marks,
// with the texts as a description can hold them (marks/rules.h). A source
// that gives latitude and longitude instead of pixels also gives a point
// for each mark; the marks' X and Y are then 0 until Import_Place
// (placing.h) puts them on the picture.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "marks/marks.h"
#include "place/place.h"

struct Imported {
  Imported() = default;
  // For a source of that many bytes: a mark takes some 32 of them at the
  // least, which sets the kind of pages for the marks (see Marks).
  explicit Imported(std::size_t source_bytes) : marks(source_bytes / 32 + 1) {}

  Marks marks;
  // Empty, or one point for each mark, to be placed.
  std::vector<Geo_Point> geo;
  // The line of each mark in its file, for messages.
  std::vector<std::size_t> lines;
  // The marks whose Name was cut to its field: if two then share a name, the cut is why.
  std::vector<std::size_t> cut_names;
  // The source's own name for the map (a GPX file's, a KML Document's, a
  // GeoJSON collection's), as it stands; empty when it gives none.
  std::string map_name;
};
