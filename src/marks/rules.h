// rules.h - what a map description can hold, in one place.
//
// A description holds each text on one line after "Key=", at most its field
// less one byte, cut before a character that would not fit; an empty text
// ends the marks there, and so does a coordinate of 850206, which stands for
// "no value". Whatever writes a description (the import, the ini export)
// fits its texts with these rules and says each change in these words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ini/io_ini.h"

// A text as a description holds it.
struct Rules_Text {
  std::string_view text;    // what the description holds
  bool empty = false;       // it was empty: one blank, so that the marks go on
  bool line_break = false;  // it held a line break (CR LF, LF or CR): each one blank
  bool cut = false;         // it was longer than its field less one byte
};

// text fitted into a field of field_size bytes (its NUL included). The
// fitted text views text itself, or scratch when it had to change (a line
// break), so that most texts are not copied; scratch is room kept by the
// caller from call to call.
Rules_Text Rules_Fit_Text(std::string_view text, std::size_t field_size, std::string& scratch);

// True when a description can hold value as a coordinate.
constexpr bool Rules_Coordinate_Holds(std::int32_t value) {
  return value != INI_NO_VALUE;
}

// The words for a change, after the key's name ("Tel is empty, ...").
inline constexpr std::string_view RULES_EMPTY_TEXT =
    " is empty, which would end the marks there: written as one blank";
inline constexpr std::string_view RULES_LINE_BREAK =
    " holds a line break, which a description cannot hold: written as a blank";
