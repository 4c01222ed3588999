// map.h - the map in memory, and the loader that fills it from a description.
//
// The tables are single global objects, zero-filled at program start. The
// loader fills them once; the command prints from them and the mark file
// writer copies them into the file byte for byte.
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

// Both live in one region of huge pages (io/huge_pages.h), zero-filled.
extern std::array<Mark_Coord, MAX_GEOMARK>& Mark;
extern std::array<Mark_Text, MAX_GEOMARK>& MarkInfo;
extern Map_Settings MyMap;
// Index of the last complete mark; the map holds MAP_GeoMark_ID + 1 marks.
extern std::uint64_t MAP_GeoMark_ID;
// True when the description has no usable B switch, or no usable GeoMark
// switch while B is 1. A description that cannot be opened sets it too.
extern bool onError;

// One thing the user should know about their description: a line in the
// form "FILE:LINE: warning: ..." or "FILE: error: ...".
struct Diagnostic {
  enum class Kind { note, warning, error };
  Kind kind;
  std::string line;
  std::size_t count = 1;  // how many it stands for ("and 12 more ..." stands for 12)
};

// Fills the tables from the description at path. Texts longer than their
// field are cut to it (see utf8_fit in io_ini.h). Called once per run; a
// second call overwrites entries in place and leaves the rest untouched.
// Reads the file once (Ini_View), in time linear in its size.
//
// With diagnostics, appends one line for each thing the user should know,
// in the form "FILE:LINE: warning: ..." or "FILE: error: ...": a file that
// cannot be opened, a missing or unusable B or GeoMark switch, marks that
// end at an incomplete section, sections never read, values taken from
// another section or key through prefix matching, texts cut to their field.
// A clean description adds nothing. The tables come out the same either way.
void Load_Map_IniFile(const std::filesystem::path& path,
                      std::vector<Diagnostic>* diagnostics = nullptr);

// The same load asking every value through the stateless lookups, each a
// scan from the file's top: quadratic in the number of marks. Kept as the
// reference the fast load is tested and measured against.
void Load_Map_IniFile_Stateless(const std::filesystem::path& path);

// The text of a fixed-size field: its bytes up to the first NUL, or all of
// them when it has none. Fields are printed through this, never past their end.
std::string_view field_text(std::span<const char> field);
