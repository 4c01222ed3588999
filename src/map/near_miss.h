// near_miss.h - names that nearly spell what the loader reads.
//
// Private to the map unit: a header or key that differs from a name the
// loader asks for only by case, or by blanks and tabs around it, is a slip
// the user wants named.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Why name, which differs from wanted only by case or by blanks and tabs
// around it, is not read as wanted ("a blank after the key and written in
// another case"); nullopt when it is no such near miss. header tells a
// section name in brackets from a key.
std::optional<std::string> Map_Near_Miss(std::string_view name, std::string_view wanted,
                                         bool header);

// The section the loader reads (MapInfo, or GeoMark<n> with n up to
// last_mark) that name spells or nearly spells (see Map_Near_Miss); nullopt
// when there is none.
std::optional<std::string> Map_Section_Like(std::string_view name,
                                            std::optional<std::size_t> last_mark);
