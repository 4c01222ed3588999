// mark_texts.h - a mark's texts from any source, fitted as a description holds them.
//
// Every reader of the import (CSV, GeoJSON, GPX, KML) hands each text here,
// so that the same rules (marks/rules.h) and the same messages apply
// whatever the source: a NUL or bytes that are not UTF-8 refused, an empty
// text written as one blank, a line break as a blank, a long text cut.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/diagnostics.h"

// Where a reader's messages go: its file, and the sink.
struct Import_Messages {
  std::string_view where;
  Diagnostics& sink;
};

// Why column's text cannot be taken at all (a NUL byte, bytes that are not
// UTF-8, with hint after the latter); nullopt when it can.
std::optional<std::string> Import_Text_Refused(std::string_view column, std::string_view text,
                                               std::string_view hint = "");

// What fitting a text changed that the builder sums up.
struct Import_Fitted {
  bool cut = false;    // to its field
  bool empty = false;  // written as one blank (builder.h says it, once for all)
};

// Fits text (the first bytes of a text of whole_size bytes) into field, with
// a warning at line for a line break and for a cut. scratch is room the
// caller keeps from text to text.
Import_Fitted Import_Fit_Text(std::string_view column, std::string_view text,
                              std::size_t whole_size, std::span<char> field, std::size_t line,
                              const Import_Messages& messages, std::string& scratch);

// A map's name as one line that MAP_NAME holds: control characters as
// blanks, blanks around it trimmed, cut to the 255 bytes MAP_NAME holds
// (cut then says so).
std::string Import_Map_Name(std::string_view name, bool& cut);

// The point that the decimal degrees lat and lon of a GPX or KML file
// give, named in messages as whose ("the waypoint's") and by names
// (latitude's first); nullopt, after an error at line for each that is no
// number as XML writes it (a decimal comma is one) or beyond what a map
// picture shows.
struct Geo_Point;
std::optional<Geo_Point> Import_Read_Point(std::string_view lat, std::string_view lon,
                                           std::string_view whose,
                                           std::array<std::string_view, 2> names, std::size_t line,
                                           const Import_Messages& messages);

// The texts of a mark as a source gives them.
struct Import_Texts {
  std::string_view name, tel, info;
};

// Adds a mark at point into the builder, its texts refused or fitted as
// above, each message at line. False, with an error, when the map already
// holds MAX_GEOMARK marks; the caller reads no further.
class Import_Builder;
bool Import_Add_Geo_Mark(Import_Builder& into, const Geo_Point& point, const Import_Texts& texts,
                         std::size_t line, std::string& scratch);
