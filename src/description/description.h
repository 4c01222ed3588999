// description.h - what a map description holds, as the one table that the
// loader, its report and every writer of descriptions iterate.
//
//   [MapInfo]        MAP_NAME (a text), B and GeoMark (switches: 1 reads the marks)
//   [GeoMark<n>]     one a mark, n from 0 without gaps or leading zeros:
//                    X and Y (integers), Name, Info and Tel (texts)
//
// The keys stand in the order the loader asks for them, which is the order
// a writer writes them in: the first that is missing or empty ends the marks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "marks/marks.h"

inline constexpr std::string_view DESCRIPTION_MAP_SECTION = "MapInfo";
inline constexpr std::string_view DESCRIPTION_MARK_PREFIX = "GeoMark";

// The section of mark n: "GeoMark" and n in decimal; the second form
// writes it over out, whose room a loop over the marks keeps.
std::string Description_Mark_Section(std::size_t mark);
void Description_Mark_Section(std::size_t mark, std::string& out);

// Section names as messages write them: "[MapInfo]", "[GeoMark3]", and the
// mark sections at large, "[GeoMarkN]".
std::string Description_Map_Header();
std::string Description_Mark_Header(std::size_t mark);
std::string Description_Mark_Headers();

// The mark whose section is named name: "GeoMark" and n in plain decimal
// (no sign, no leading zero) within 64 bits; nullopt for any other name.
std::optional<std::uint64_t> Description_Mark_Of(std::string_view name);

// The keys of [MapInfo], in the order they are asked.
inline constexpr std::array<std::string_view, 3> DESCRIPTION_MAP_KEYS{"MAP_NAME", "B", "GeoMark"};

// A key of a mark's section and the part of the mark it fills: a coordinate, or a text field.
struct Description_Mark_Key {
  std::string_view name;
  std::int32_t Mark_Coord::*coordinate;  // null for a text
  const Mark_Field* field;               // null for a coordinate
};

inline constexpr std::array<Description_Mark_Key, 5> DESCRIPTION_MARK_KEYS{{
    {"X", &Mark_Coord::X, nullptr},
    {"Y", &Mark_Coord::Y, nullptr},
    {MARK_FIELDS[0].name, nullptr, &MARK_FIELDS[0]},  // Name
    {MARK_FIELDS[2].name, nullptr, &MARK_FIELDS[2]},  // Info
    {MARK_FIELDS[1].name, nullptr, &MARK_FIELDS[1]},  // Tel
}};

// What each key's value is: an integer, or a text of at most limit bytes
// (its field's size but the ending NUL), in the order of the keys above.
struct Description_Value {
  bool integer;
  std::size_t limit;  // for a text
};
inline constexpr std::array<Description_Value, DESCRIPTION_MAP_KEYS.size()> DESCRIPTION_MAP_VALUES{{
    {false, 255},  // MAP_NAME: the map's name field holds 256 bytes
    {true, 0},
    {true, 0},
}};
inline constexpr std::array<Description_Value, DESCRIPTION_MARK_KEYS.size()>
    DESCRIPTION_MARK_VALUES{{
        {true, 0},
        {true, 0},
        {false, sizeof(Mark_Text::Name) - 1},
        {false, sizeof(Mark_Text::Info) - 1},
        {false, sizeof(Mark_Text::Tel) - 1},
    }};

// The names of the mark keys alone, in the same order.
inline constexpr std::array<std::string_view, DESCRIPTION_MARK_KEYS.size()>
    DESCRIPTION_MARK_KEY_NAMES = [] {
      std::array<std::string_view, DESCRIPTION_MARK_KEYS.size()> names{};
      for (std::size_t k = 0; k < names.size(); ++k) names[k] = DESCRIPTION_MARK_KEYS[k].name;
      return names;
    }();
