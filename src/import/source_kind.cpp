/*
 * Decides from a file's bytes, and from its path only where those leave a doubt, which reader
 * takes it, and words the kind for messages. The tests run from the surest to the loosest: packed
 * archives, a map description, then the first character that is not blank, with CSV for what is
 * left. An old Excel workbook or a foreign ZIP has no kind of its own and falls through to the
 * text tests, so a caller learns of it only by asking Import_Packed_File.
 */
#include "import/source_kind.h"

#include <algorithm>
#include <string>

#include "import/description_import.h"
#include "io/packed_file.h"

namespace {

// Folds only the path's ASCII letters, so the extension must be passed in lower case: "Trip.KML"
// ends with ".kml".
bool ends_with_any_case(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(),
                    path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); });
}

// The name of the first element of an XML text, after its declaration, comments and doctype.
std::string_view root_element(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next == '?' || next == '!') continue;
    const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
    // A name cut off by the end of the text comes out empty, so half a root never passes for a
    // whole one.
    std::string_view name = text.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1);
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
      name.remove_prefix(colon + 1);  // a prefixed root: <kml:kml>
    }
    return name;
  }
  return {};
}

}  // namespace

Import_Kind Import_Kind_Of(std::string_view bytes, std::string_view path) {
  switch (Packed_File_Of(bytes)) {
    case Packed_File::kmz:
      return Import_Kind::kmz;
    case Packed_File::xlsx:
      return Import_Kind::xlsx;
    case Packed_File::ods:
      return Import_Kind::ods;
    case Packed_File::xls:
    case Packed_File::zip:
    case Packed_File::none:
      break;
  }
  // Comes before the test for '[', so that a text taken for a description is not handed on as
  // JSON.
  if (Import_Is_Description(bytes)) return Import_Kind::description;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  const char c = first == std::string_view::npos ? '\0' : bytes[first];
  if (c == '{' || c == '[') return Import_Kind::geojson;
  if (c == '<') {
    // The root element is near the top; a long comment before it is read past at most this far.
    const std::string_view root = root_element(bytes.substr(first, 1 << 16));
    if (root == "gpx") return Import_Kind::gpx;
    if (root == "kml") return Import_Kind::kml;
    // <office:document> is "document" once its prefix is gone, which says nothing of spreadsheets,
    // so their type must also stand in the same first 64 KiB.
    if (root == "document" &&
        bytes.substr(first, 1 << 16).find("opendocument.spreadsheet") != std::string_view::npos) {
      return Import_Kind::flat_ods;
    }
    return ends_with_any_case(path, ".kml") ? Import_Kind::kml : Import_Kind::gpx;
  }
  if (ends_with_any_case(path, ".geojson") || ends_with_any_case(path, ".json")) {
    return Import_Kind::geojson;
  }
  return Import_Kind::csv;
}

std::optional<std::string> Import_Packed_File(std::string_view bytes) {
  const Packed_File kind = Packed_File_Of(bytes);
  const std::string is = "this is " + std::string(Packed_File_Name(kind));
  switch (kind) {
    case Packed_File::none:
    case Packed_File::xlsx:
    case Packed_File::ods:
    case Packed_File::kmz:
      return std::nullopt;
    case Packed_File::xls:
      return is +
             ", which is not read: save it as an Excel workbook (.xlsx) or the sheet as CSV "
             "(\"CSV UTF-8\" where offered) and import that file";
    case Packed_File::zip:
      return is + ", not a text: unpack it and import the file inside";
  }
  return std::nullopt;
}

std::string_view Import_Kind_Name(Import_Kind kind) {
  switch (kind) {
    case Import_Kind::csv:
      return "CSV";
    case Import_Kind::geojson:
      return "GeoJSON";
    case Import_Kind::gpx:
      return "GPX";
    case Import_Kind::kml:
      return "KML";
    case Import_Kind::kmz:
      return "KMZ";
    case Import_Kind::xlsx:
      return "Excel workbook";
    case Import_Kind::ods:
    case Import_Kind::flat_ods:
      return "OpenDocument spreadsheet";
    case Import_Kind::description:
      return "map description";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new kind is left out.
  return "CSV";
}
