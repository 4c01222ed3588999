/*
 * Takes one file's bytes to the reader of its kind. A packed file is refused first; then Unicode
 * text other than a CSV becomes UTF-8, and only after that is the kind settled, since the warnings
 * about options and the choice of reader both rest on it.
 */
#include "import/import_file.h"

#include "import/csv_import.h"
#include "import/description_import.h"
#include "import/geojson_import.h"
#include "import/source_kind.h"
#include "import/text_encoding.h"
#include "import/workbook_import.h"
#include "import/xml_import.h"

void Import_File(std::string_view bytes, std::string_view path, const Import_File_Options& options,
                 Import_Builder& into) {
  Diagnostics& messages = into.messages().sink;
  if (const auto packed = Import_Packed_File(bytes)) {
    messages.add(path, std::nullopt, Severity::error, "file kind", *packed);
    return;
  }
  // A GPX, KML or GeoJSON file saved as UTF-16 or UTF-32 is read as UTF-8; a
  // CSV reads its own character set.
  std::optional<std::string> unicode;
  // A first part, bounded by 4096, is enough to tell the kind, so a CSV is not converted whole for
  // nothing; its bytes go on untouched, as its own reader decodes them.
  if (const auto head = Import_Unicode_Text(bytes, 4096);
      head && Import_Kind_Of(*head, path) != Import_Kind::csv) {
    unicode = Import_Unicode_Text(bytes);
    // From here bytes looks into unicode, which therefore stands outside this block and lives
    // until the reader returns.
    if (unicode) bytes = *unicode;
  }
  const Import_Kind kind = Import_Kind_Of(bytes, path);
  if (kind != Import_Kind::csv && options.encoding) {
    messages.add(path, std::nullopt, Severity::warning, "encoding",
                 "--encoding is for CSV files: a " + std::string(Import_Kind_Name(kind)) +
                     " file says its own");
  }
  const bool workbook =
      kind == Import_Kind::xlsx || kind == Import_Kind::ods || kind == Import_Kind::flat_ods;
  if (!workbook && options.sheet) {
    messages.add(path, std::nullopt, Severity::warning, "sheet",
                 "--sheet is for workbooks (.xlsx, .ods): this is a " +
                     std::string(Import_Kind_Name(kind)) + " file");
  }
  switch (kind) {
    case Import_Kind::kmz:
      return Import_Kmz(bytes, into);
    case Import_Kind::xlsx:
      return Import_Xlsx(bytes, into, options.sheet.value_or(""), options.columns);
    case Import_Kind::ods:
      return Import_Ods(bytes, into, options.sheet.value_or(""), options.columns);
    case Import_Kind::flat_ods:
      return Import_Flat_Ods(bytes, into, options.sheet.value_or(""), options.columns);
    case Import_Kind::geojson:
      return Import_Geojson(bytes, into);
    case Import_Kind::gpx:
      return Import_Gpx(bytes, into);
    case Import_Kind::kml:
      return Import_Kml(bytes, into);
    case Import_Kind::description:
      return Import_Description(bytes, into);
    case Import_Kind::csv:
      // A CSV alone leaves the switch, for the call below; the other kinds have returned by then.
      break;
  }
  Import_Csv(bytes, into, options.encoding.value_or(""), options.columns);
}
