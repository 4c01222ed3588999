// imported.h - what an import read, before it is written as a description.
//
// The builder (builder.h) fills it from every reader (CSV, GeoJSON, GPX,
// KML): the one mark value, Marks, with the texts as a description can
// hold them (marks/rules.h), each mark at its pixel. A source that gives
// latitude and longitude instead also keeps each mark's point, for the
// checks against the picture.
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
  // Empty, or the point each mark was placed from.
  std::vector<Geo_Point> geo;
  // The line of each mark in its file, for messages.
  std::vector<std::size_t> lines;
  // The marks whose Name was cut to its field: if two then share a name, the cut is why.
  std::vector<std::size_t> cut_names;
  // The source's own name for the map (a GPX file's, a KML Document's, a
  // GeoJSON collection's), as it stands; empty when it gives none.
  std::string map_name;
};
