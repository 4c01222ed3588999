// text_fields.h - reading a mark's text fields for export, saying what is lost.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/export.h"

// The text of a field (up to its NUL, or all of it when it has none). When
// bytes other than zero follow the NUL, adds a warning for mark index that
// they are lost.
std::string_view Export_Field(std::span<const char> field, std::size_t index, std::string_view key,
                              Export_Warnings& warnings);

// The same in one pass over the field's words, which also tells whether
// the text holds a line break (a CR or an LF), for a writer that must
// change one (the description's).
struct Export_Field_Text {
  std::string_view text;
  bool line_break = false;
};
Export_Field_Text Export_Field_Line(std::span<const char> field, std::size_t index,
                                    std::string_view key, Export_Warnings& warnings);

// The text of a field for a format that must be valid UTF-8 (JSON, the
// page): as Export_Field, and a warning when the text is not valid UTF-8, as
// the writer then puts U+FFFD in place of the bad bytes.
std::string_view Export_Utf8_Field(std::span<const char> field, std::size_t index,
                                   std::string_view key, Export_Warnings& warnings);

// Adds a warning for mark index when its text of key is not valid UTF-8,
// which a JSON writer writes with U+FFFD in place of the bad bytes; the text.
std::string_view Export_Utf8_Checked(std::string_view text, std::size_t index, std::string_view key,
                                     Export_Warnings& warnings);

// Lines "mark N: <what>".
std::string Export_Mark_Warning(std::size_t index, std::string_view what);
