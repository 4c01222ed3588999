// lat_lon_text.h - a point as web maps and GPS units write it for copying.
//
//   48.1410, 11.5660              decimal degrees, latitude first (a comma,
//   48.1410 11.5660               a semicolon or blanks between them)
//   48°08'27.6"N 11°33'57.6"E     degrees, minutes and seconds (′ ″ too)
//   N 48° 08.460' E 011° 33.960'  degrees and decimal minutes
//   11.5660E 48.1410N             with N, S, E or W the order is theirs
//
// S and W, or a minus sign, make a coordinate negative.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "place/place.h"

// The point text names; nullopt, with why in words that follow "the
// point", when it names none.
std::optional<Geo_Point> Place_Read_Lat_Lon(std::string_view text, std::string& why);
