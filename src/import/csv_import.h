// csv_import.h - marks from a spreadsheet's CSV export.
//
// The first line is the header. The columns X, Y, Name, Tel and Info are
// found by name, by any of the names field_names.h lists for them, in any
// order; other columns are ignored with a warning, and empty header cells
// are no columns. Without X and Y, the columns Lat and Lon (by their names
// there too) give each mark's place in decimal degrees (a decimal comma
// taken), to be placed on the picture (imported.h). The delimiter is the one of
// comma, semicolon and tab that the header line uses most. Cells follow RFC 4180 quoting; nothing
// in them is trimmed, except blanks around X and Y. The text is UTF-8 (a byte-order mark is
// skipped), UTF-16 with a byte-order mark, or in the character set named by encoding
// (io/encoding.h); LF and CRLF line ends both work.
//
// Rows are read as they come, each a mark, in order; rows of nothing but
// delimiters and blanks are skipped, and missing trailing cells read as
// empty. A row is refused (an error at its line) when X or Y is not a whole
// number of 32 bits or is 850206 (which a description cannot hold), when
// Name, Tel or Info is empty (the marks would end there), holds a NUL or is
// not UTF-8. A line break in a text becomes a blank, and a text longer than
// its field is cut as the converter cuts it, each with a warning, so the
// marks hold exactly what the mark file will. More than 8160 rows stop the
// import at row 8161.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/builder.h"
#include "import/csv_rows.h"
#include "import/field_names.h"

// The marks of the CSV file whose bytes these are, into the builder, its
// messages each at its line counted from 1. A file with an error is
// refused: the run writes nothing.
// columns: the header's names for some of the columns read, as --columns
// gives them (X=Rechts), taken before the names field_names.h lists.
using Import_Csv_Columns = std::vector<std::pair<Import_Field, std::string>>;
void Import_Csv(std::string_view bytes, Import_Builder& into, std::string_view encoding = "",
                const Import_Csv_Columns& columns = {});

// The marks of a table that is no CSV text (a workbook's sheet), read by
// the same rules from its header on: read hands each cell, with its row
// as its line, and each row's end to the visitor, and returns false after
// an error of its own that leaves the table unread.
void Import_Table(Import_Builder& into, const Import_Csv_Columns& columns,
                  const std::function<bool(Csv_Visitor&)>& read);
