// csv_import.h - marks from a spreadsheet's CSV export.
//
// The first line is the header. The columns X, Y, Name, Tel and Info are
// found by name (case-insensitive, blanks around the name ignored, in any
// order); other columns are ignored with a warning. The delimiter is the one
// of comma, semicolon and tab that the header line uses most. Cells follow
// RFC 4180 quoting; nothing in them is trimmed, except blanks around X and Y.
// A UTF-8 byte-order mark is skipped; LF and CRLF line ends both work.
//
// Every row becomes one mark, in order. A row is refused (an error at its
// line) when X or Y is not an integer, lies outside 32 bits or is 850206
// (which a description cannot hold), when Name, Tel or Info is empty (the
// marks would end there) or holds a line break or NUL, or when the row has
// fewer cells than the header. A text longer than its field is cut as the
// converter cuts it, with a warning, so the marks hold exactly what the mark
// file will.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/diagnostics.h"
#include "markfile/qrlfs_file.h"

// The marks of the CSV file whose bytes these are; its messages go to
// messages, as of the file where, each at its line counted from 1. The
// marks are complete only when there is no error.
std::vector<QRLFS_Mark> Import_Csv(std::string_view bytes, std::string_view where,
                                   Diagnostics& messages);
