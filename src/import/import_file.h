// import_file.h - one file of marks into the builder, whatever its kind.
//
// The kind is told by the content (source_kind.h); a GPX, KML or GeoJSON
// file saved as UTF-16 or UTF-32 is read as UTF-8, a CSV in its own
// character set (or options.encoding's); a packed file no reader takes is
// an error that says what to give instead. Each message stands at the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "import/builder.h"
#include "import/csv_import.h"

struct Import_File_Options {
  std::optional<std::string> encoding;  // a CSV's character set, when the author names it
  std::optional<std::string> sheet;     // a workbook's sheet, when not the first
  Import_Csv_Columns columns;           // the author's names of the columns
};

void Import_File(std::string_view bytes, std::string_view path, const Import_File_Options& options,
                 Import_Builder& into);
