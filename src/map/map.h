// map.h - the map in memory, and the loader that makes it from a description.
//
// Map_Load reads a description into a Map value: its settings, its marks,
// and whether it can be converted at all. Whoever holds the value passes it
// on (to the mark file writer, to the report); nothing reads it behind its
// holder's back. The global tables Mark, MarkInfo, MyMap, MAP_GeoMark_ID and
// onError are a thin front for callers that use the loader by those names:
// Load_Map_IniFile fills them from a Map, and nothing in the core reads them.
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

#include "io/huge_pages.h"

// Capacity of the mark tables; mark indexes run from 0 to 8159.
inline constexpr std::size_t MAX_GEOMARK = 8160;

// Coordinates of one mark; its byte image (on a little-endian host) is a
// coordinate entry of the mark file.
struct Mark_Coord {
  std::int32_t X;
  std::int32_t Y;
};
static_assert(sizeof(Mark_Coord) == 8 && offsetof(Mark_Coord, Y) == 4);

// Texts of one mark, each NUL-terminated and zero-padded, packed without gaps:
// its byte image is a text record of the mark file.
struct Mark_Text {
  std::array<char, 32> Name;
  std::array<char, 31> Tel;
  std::array<char, 192> Info;
};
static_assert(sizeof(Mark_Text) == 255);
static_assert(offsetof(Mark_Text, Tel) == 32 && offsetof(Mark_Text, Info) == 63);

// The map settings.
struct Map_Settings {
  // MAP_NAME as the text lookup delivers it: the value's bytes and a CR (a
  // lone CR without MAP_NAME). A name that does not fit with its CR is cut.
  std::array<char, 256> MapName;
  bool B;        // the B switch equals 1
  bool GeoMark;  // the GeoMark switch equals 1
};

// A loaded map. Its tables live in one region of huge pages
// (io/huge_pages.h), taken when the map is made: filling them takes two page
// faults instead of about 530.
class Map {
 public:
  // No settings, every mark all zero.
  Map();

  Map_Settings settings{};
  // Index of the last complete mark; the map holds last_mark + 1 marks.
  std::uint64_t last_mark = 0;
  // True when the description has no usable B switch, or no usable GeoMark
  // switch while B is 1. A description that cannot be opened sets it too.
  bool error = false;

  // Both tables in full, the mark that ended the list included.
  std::span<Mark_Coord, MAX_GEOMARK> coords() { return tables_->coords; }
  std::span<Mark_Text, MAX_GEOMARK> texts() { return tables_->texts; }
  std::span<const Mark_Coord, MAX_GEOMARK> coords() const { return tables_->coords; }
  std::span<const Mark_Text, MAX_GEOMARK> texts() const { return tables_->texts; }

  // The marks the map holds: the first last_mark + 1 of each table.
  std::size_t count() const { return static_cast<std::size_t>(last_mark) + 1; }
  std::span<const Mark_Coord> mark_coords() const { return coords().first(count()); }
  std::span<const Mark_Text> mark_texts() const { return texts().first(count()); }

 private:
  struct Tables {
    std::array<Mark_Coord, MAX_GEOMARK> coords;
    std::array<Mark_Text, MAX_GEOMARK> texts;
  };
  Huge_Buffer storage_;
  Tables* tables_;
};

class Diagnostics;

// Makes the map from the description at path. Texts longer than their
// field are cut to it (see Utf8_Fit in io/utf8.h). Reads the file once
// (Ini_View), in time linear in its size.
//
// With diagnostics, adds one message for each thing the user should know:
// a file that cannot be opened or is no description, a missing or unusable
// B or GeoMark switch, marks that end at an incomplete section, sections
// never read, values taken from another section or key through prefix
// matching, texts cut to their field, marks sharing a place or a name. A
// clean description adds nothing. The map comes out the same either way.
Map Map_Load(const std::filesystem::path& path, Diagnostics* diagnostics = nullptr);

// The same load asking every value through the stateless lookups, each a
// scan from the file's top: quadratic in the number of marks. Kept as the
// reference the fast load is tested and measured against.
Map Map_Load_Stateless(const std::filesystem::path& path);

// The text of a fixed-size field: its bytes up to the first NUL, or all of
// them when it has none. Fields are printed through this, never past their end.
std::string_view Map_Field_Text(std::span<const char> field);
