/*
 * Recognises packed files by a signature at the start and, for ZIP archives, by telltale text
 * found anywhere in the bytes given, then words the result for messages.
 */
#include "io/packed_file.h"

Packed_File Packed_File_Of(std::string_view bytes) {
  const auto holds = [bytes](std::string_view part) {
    return bytes.find(part) != std::string_view::npos;
  };
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Packed_File::xls;
  if (!bytes.starts_with("PK\x03\x04")) return Packed_File::none;
  // The first match wins, so a workbook that also contains ".kml" is still named a workbook. If
  // bytes holds only the start of an archive, an entry name further on goes unseen and the answer
  // is zip.
  if (holds("application/vnd.oasis.opendocument.spreadsheet")) return Packed_File::ods;
  if (holds("xl/workbook.xml")) return Packed_File::xlsx;
  if (holds(".kml")) return Packed_File::kmz;
  return Packed_File::zip;
}

std::string_view Packed_File_Name(Packed_File kind) {
  switch (kind) {
    case Packed_File::xls:
      return "an Excel 97-2003 workbook (.xls) or another Office file";
    case Packed_File::xlsx:
      return "an Excel workbook (.xlsx)";
    case Packed_File::ods:
      return "an OpenDocument spreadsheet (.ods)";
    case Packed_File::kmz:
      return "a KMZ file (KML packed in a ZIP archive)";
    case Packed_File::zip:
      return "a ZIP archive";
    case Packed_File::none:
      break;
  }
  return "no packed file";
}
