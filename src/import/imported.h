// imported.h - what an import read, before it is written as a description.
//
// The builder (builder.h) fills it from every reader (CSV, GeoJSON, GPX,
// KML), of one file or several in turn: the one mark value, Marks, with
// the texts as a description can hold them (marks/rules.h), each mark at
// its pixel, and where each came from: its file and line, and its point
// of latitude and longitude when its file gave one, for the checks
// against the picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marks/marks.h"
#include "place/place.h"

struct Imported {
  Imported() = default;
  // For a source of that many bytes: a mark takes some 32 of them at the
  // least, which sets the kind of pages for the marks (see Marks).
  explicit Imported(std::size_t source_bytes)
      : Imported(std::min(source_bytes / 32 + 1, MAX_GEOMARK), 0) {}

  // Where a mark came from.
  struct Source {
    std::uint32_t file;              // in files
    std::size_t line;                // in that file, for messages
    std::optional<Geo_Point> point;  // the point it was placed from, if its file gave one
  };

  Marks marks;
  // The files read, in turn, and each mark's source, room taken once for as
  // many as the marks, so that it never moves as it grows.
  std::vector<std::string> files;
  std::vector<Source> sources;
  // Whether a mark is named by its number (Import_Builder::number_marks), not by its line.
  bool numbered = false;
  // The file mark i came from.
  std::string_view file_of(std::size_t i) const { return files[sources[i].file]; }
  // The marks whose Name was cut to its field: if two then share a name, the cut is why.
  std::vector<std::size_t> cut_names;
  // The source's own name for the map (a GPX file's, a KML Document's, a
  // GeoJSON collection's), as it stands, and the file that gave it (the
  // first that gave one); empty when none gives one.
  std::string map_name;
  std::uint32_t map_name_file = 0;

 private:
  Imported(std::size_t expected, int) : marks(expected) { sources.reserve(expected); }
};
