// ini_line.h - how a description is cut into lines and what each line is.
//
// Private to the INI access unit: every reader of a description goes through
// these two pieces, so that no two readers can disagree on what a line
// says. The rules are listed in io_ini.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ini/io_ini.h"

// Reads a description held in memory line by line.
class Ini_Line_Reader {
 public:
  // Reads the whole description held in text (after a UTF-8 byte-order
  // mark, if any); a line's view points into text.
  explicit Ini_Line_Reader(std::string_view text);
  // Reads part of a description held in memory: part starts at a line
  // boundary, after line number `line`; no byte-order mark is looked for.
  Ini_Line_Reader(std::string_view part, std::size_t line);

  // The next line without its LF, cut to INI_LINE_MAX bytes; the rest of an
  // overlong line is skipped. nullopt at the end.
  std::optional<std::string_view> next();

  // Number of the line last returned, counted from 1.
  std::size_t line_number() const { return line_number_; }

 private:
  std::string_view rest_;  // not read yet
  std::size_t line_number_ = 0;
};

enum class Ini_Line_Kind { nothing, header, entry };

// What one line says: a header with its name, an entry with its key (name)
// and value, or nothing (empty line, comment, no '=').
struct Ini_Line {
  Ini_Line_Kind kind = Ini_Line_Kind::nothing;
  std::string_view name;
  std::string_view value;
};

Ini_Line INI_Classify_Line(std::string_view line);
