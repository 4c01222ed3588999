// map.h - the map in memory, and the loader that makes it from a description.
//
// Map_Load reads a description into a Map value: its settings, its marks,
// and whether it can be converted at all. Whoever holds the value passes it
// on (to the mark file writer, to the report); nothing reads it behind its
// holder's back.
//
// The description, as the loader reads it (sections and keys are prefix
// matches, see io_ini.h):
//
//   [MapInfo]
//   MAP_NAME=...     text, optional
//   B=1              integer switch, required; marks are read only when 1
//   GeoMark=1        integer switch, required when B is 1; marks only when 1
//   [GeoMark0]       then GeoMark1, GeoMark2, ... up to GeoMark8159
//   X=...  Y=...     integers
//   Name=...  Info=...  Tel=...   texts of at most 31, 191 and 30 bytes
//
// The list of marks ends at the first mark that lacks one of its five keys,
// has an X or Y that is no integer, or an empty text. What was stored for
// that last mark stays in the tables but is not counted. Mark 0 is always
// counted, so a map has at least one mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marks/marks.h"

// The map settings.
struct Map_Settings {
  // MAP_NAME as the text lookup delivers it: the value's bytes and a CR (a
  // lone CR without MAP_NAME). A name that does not fit with its CR is cut.
  std::array<char, 256> MapName;
  bool B;        // the B switch equals 1
  bool GeoMark;  // the GeoMark switch equals 1
};

// A loaded map: its settings and its marks.
class Map {
 public:
  // No settings, and mark 0 all zero: a map holds at least one mark;
  // expected_marks as for Marks.
  Map() { marks.set_count(1); }
  explicit Map(std::size_t expected_marks) : marks(expected_marks) { marks.set_count(1); }

  Map_Settings settings{};
  // True when the description has no usable B switch, or no usable GeoMark
  // switch while B is 1. A description that cannot be opened sets it too.
  bool error = false;
  // The map's marks (count() of them); the tables beyond hold what was
  // stored for the mark that ended the list.
  Marks marks;

  std::size_t count() const { return marks.count(); }
};

class Diagnostics;

// Makes the map from the description at path. Texts longer than their
// field are cut to it (see Utf8_Fit in io/utf8.h). Reads the file once
// (Description_Index), in time linear in its size.
//
// With diagnostics, adds one message for each thing the user should know:
// a file that cannot be opened or is no description, a missing or unusable
// B or GeoMark switch, marks that end at an incomplete section, sections
// never read, values taken from another section or key through prefix
// matching, texts cut to their field, marks sharing a place or a name. A
// clean description adds nothing. The map comes out the same either way.
Map Map_Load(const std::filesystem::path& path, Diagnostics* diagnostics = nullptr);
