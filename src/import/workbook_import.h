// workbook_import.h - marks from a spreadsheet program's own workbook.
//
// An Excel workbook (.xlsx) or an OpenDocument spreadsheet (.ods) is read
// as it is, with no CSV between: its first sheet, or the one named sheet,
// by the CSV import's rules (csv_import.h: the header found by its names,
// below title rows too), each cell at its row's number in the sheet. A cell
// reads as the value it holds, not as it is shown: a number in its
// shortest exact form (48.137, whatever the cell's format or the program's
// language shows), a date as 2024-05-01 (with " 10:30" when it has a
// time), a time as 10:30, a yes-or-no as TRUE or FALSE. A merged cell's
// value stands in its first cell, the others are empty. A comment on a cell
// is no part of it.
//
// The archive (zip_entries.h) is read a piece at a time; the workbook's
// shared texts, the one part held whole, may take at most twice the file
// plus 4 MiB. A file the archive or its XML refuses is an error, and the
// run writes nothing.
#pragma once

#include <string_view>

#include "import/builder.h"
#include "import/csv_import.h"

void Import_Xlsx(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                 const Import_Csv_Columns& columns);
void Import_Ods(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                const Import_Csv_Columns& columns);
// The same, of a spreadsheet saved as one flat OpenDocument XML file (.fods).
void Import_Flat_Ods(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                     const Import_Csv_Columns& columns);
