// csv_cells.h - reading one cell of a spreadsheet's CSV export.
//
// Private to the import. Spreadsheets write numbers as people read them
// (12.0, 1 234, 12,5): what can be taken is taken, and what cannot gets a
// hint that shows the cell with its invisible characters made visible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A cell as the import keeps it: its beginning, and what the whole holds, so
// that a cell of many megabytes takes no more room than a short one.
struct Csv_Cell {
  static constexpr std::size_t kKept = 4096;  // more than any field or number needs

  std::string text;         // the first kKept bytes
  std::size_t size = 0;     // of the whole cell
  bool utf8 = true;         // the whole cell is UTF-8
  bool nul = false;         // it holds a NUL byte
  bool line_break = false;  // it holds a CR or an LF
  std::size_t line = 0;     // where it starts, counted from 1

  // Keeps whole's beginning and what it holds, in the room the last cell left.
  void keep(std::string_view whole, std::size_t at_line);
};

// A cell as a message shows it: quoted, control bytes and bytes that are not
// UTF-8 as \xNN, invisible blanks (no-break spaces and the like) as \uNNNN.
std::string Csv_Shown(std::string_view text);

// What reading a coordinate gave: an error, or a note on what was taken.
struct Csv_Number {
  std::optional<std::string> error;
  std::optional<std::string> note;
};

// Reads the coordinate in cell into out: a whole number of 32 bits other
// than 850206, with blanks around it and a leading '+' allowed; a whole
// number written with a point (12.0) is taken, with a note.
Csv_Number Csv_Coordinate(std::string_view column, std::string_view cell, std::int32_t& out);

// The decimal number in cell: blanks around it, a leading '+' and a decimal
// comma allowed; nullopt when it is none.
std::optional<double> Csv_Decimal(std::string_view cell);

// Reads the decimal degrees in cell into out: blanks around it, a leading
// '+' and a decimal comma allowed; an error beyond limit either way
// (PLACE_MAX_LATITUDE for a latitude, 180 for a longitude).
Csv_Number Csv_Degrees(std::string_view column, std::string_view cell, double limit, double& out);
