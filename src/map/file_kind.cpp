#include "map/file_kind.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "description/description.h"
#include "io/packed_file.h"

namespace {

// True when the first bytes of a file look like UTF-16: a byte-order mark, or
// NULs in most odd or most even places and hardly any in the others.
bool looks_like_utf16(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
  std::size_t odd_nuls = 0, even_nuls = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0') ++(i % 2 ? odd_nuls : even_nuls);
  }
  return head.size() >= 16 && std::max(odd_nuls, even_nuls) * 4 >= head.size() &&
         std::min(odd_nuls, even_nuls) * 8 < std::max(odd_nuls, even_nuls);
}

// True when a NUL stands among the first bytes (no text holds one), or more
// than a tenth of them are control bytes other than line ends and tabs.
bool looks_binary(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return true;
  const auto control = std::count_if(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\r' && c != '\n';
  });
  return static_cast<std::size_t>(control) * 10 > head.size();
}

// The first line of UTF-16 text, its ASCII characters only (enough to tell a
// spreadsheet's header); the byte order from the byte-order mark, else from
// where the NULs of ASCII stand.
std::string utf16_first_line(std::string_view head) {
  const bool big = head.starts_with("\xFE\xFF") ||
                   (!head.starts_with("\xFF\xFE") && !head.empty() && head[0] == '\0');
  const std::size_t start = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ? 2 : 0;
  std::string line;
  for (std::size_t at = start; at + 1 < head.size(); at += 2) {
    const char c = big ? head[at + 1] : head[at];
    const char other = big ? head[at] : head[at + 1];
    if (c == '\n' && other == '\0') break;
    if (other == '\0') line += c;
  }
  return line;
}

// The lower-case cells of a header line, quotes and blanks removed.
std::vector<std::string> header_cells(std::string_view first_line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= first_line.size(); ++i) {
    if (i < first_line.size() && first_line[i] != ',' && first_line[i] != ';' &&
        first_line[i] != '\t' && first_line[i] != '\r') {
      continue;
    }
    std::string cell(first_line.substr(start, i - start));
    std::erase_if(cell, [](char c) { return c == ' ' || c == '"'; });
    std::transform(cell.begin(), cell.end(), cell.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    cells.push_back(std::move(cell));
    start = i + 1;
  }
  return cells;
}

// The kind of file of marks whose head this is, as a message names it, when
// it holds latitude and longitude: a GPX or KML file by its root element, a
// GeoJSON by its opening and its "type", a CSV by Lat and Lon columns.
struct Geographic_Kind {
  std::string_view what;     // as a message names it
  std::string_view example;  // a file name of the kind, for the command shown
};
std::optional<Geographic_Kind> geographic_kind(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  head.remove_prefix(std::min(head.find_first_not_of(" \t\r\n"), head.size()));
  if (head.starts_with('<')) {
    // The root element: the first that is no declaration, comment or document type.
    for (std::size_t at = head.find('<'); at != std::string_view::npos;
         at = head.find('<', at + 1)) {
      const std::string_view tag = head.substr(at + 1);
      if (tag.starts_with('?') || tag.starts_with('!')) continue;
      std::string name(tag.substr(0, tag.find_first_of(" \t\r\n>/")));
      name = name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
      if (name == "gpx") return Geographic_Kind{"a GPX file (a GPS unit's waypoints)", "walk.gpx"};
      if (name == "kml") return Geographic_Kind{"a KML file (a web map's places)", "places.kml"};
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (head.starts_with('{') && head.find("\"type\"") != std::string_view::npos) {
    return Geographic_Kind{"a GeoJSON file", "places.geojson"};
  }
  bool lat = false, lon = false;
  for (const std::string& cell : header_cells(head.substr(0, head.find('\n')))) {
    lat = lat || cell == "lat" || cell == "latitude";
    lon = lon || cell == "lon" || cell == "lng" || cell == "long" || cell == "longitude";
  }
  if (lat && lon) return Geographic_Kind{"a CSV file of latitudes and longitudes", "places.csv"};
  return std::nullopt;
}

// True when the first line is a CSV header naming X, Y and Name between delimiters.
bool looks_like_csv(std::string_view first_line) {
  if (first_line.starts_with("\xEF\xBB\xBF")) first_line.remove_prefix(3);
  if (first_line.starts_with('[') || first_line.find('=') != std::string_view::npos) return false;
  const std::vector<std::string> cells = header_cells(first_line);
  return std::count_if(cells.begin(), cells.end(), [](const std::string& cell) {
           return cell == "x" || cell == "y" || cell == "name";
         }) == 3;
}

}  // namespace

std::optional<std::string> Map_Not_A_Description(std::string_view bytes) {
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return std::string(bytes.empty() ? "the file is empty" : "the file holds only blank lines") +
           ": a description starts with " + Description_Map_Header() + ", " +
           std::string(DESCRIPTION_MAP_KEYS[1]) + "=1 and " + std::string(DESCRIPTION_MAP_KEYS[2]) +
           "=1, then one " + Description_Mark_Headers() +
           " section a mark (see the example harbour.ini)";
  }
  if (bytes.starts_with("QRLFS")) {
    return std::string(
        "this is a mark file (it starts with \"QRLFS\"), not a description; "
        "qrlfs-dump --format ini turns a mark file back into a description");
  }
  const std::string_view head = bytes.substr(0, 512);
  // A NUL anywhere in the first kilobytes: a tool's output with a text
  // header (an archive, an image with comments) is binary all the same.
  const std::string_view kilobytes = bytes.substr(0, 4096);
  if (looks_like_utf16(head)) {
    // A spreadsheet saved as "Unicode text" is for the import, which reads UTF-16 as it is.
    if (looks_like_csv(utf16_first_line(head))) {
      return std::string(
          "this is a spreadsheet saved as Unicode text (UTF-16), not a description: "
          "qrlfs-import reads it as it is (qrlfs-import -o map.ini marks.txt)");
    }
    return std::string(
        "the file is UTF-16 text (as Windows saves \"Unicode\"): save it as UTF-8 "
        "and convert again");
  }
  // A workbook or an archive is binary too; saying which tells the way on.
  if (const Packed_File packed = Packed_File_Of(bytes); packed != Packed_File::none) {
    const std::string is =
        "this is " + std::string(Packed_File_Name(packed)) + ", not a description: ";
    if (packed == Packed_File::kmz) {
      return is +
             "qrlfs-import turns it into one, placing each mark on the map picture through its "
             "control points (qrlfs-import --control control.csv -o map.ini places.kmz)";
    }
    if (packed == Packed_File::zip) return is + "unpack it and convert the description inside";
    if (packed == Packed_File::xls) {
      return is +
             "save it as an Excel workbook (.xlsx), and qrlfs-import turns that into one "
             "(qrlfs-import -o map.ini marks.xlsx)";
    }
    return is + "qrlfs-import turns it into one (qrlfs-import -o map.ini marks" +
           (packed == Packed_File::ods ? ".ods)" : ".xlsx)");
  }
  if (looks_binary(head) || kilobytes.find('\0') != std::string_view::npos) {
    return std::string("the file is binary data, not a description (a text file in INI form)");
  }
  if (looks_like_csv(bytes.substr(0, bytes.find('\n')))) {
    return std::string(
        "this looks like a CSV file (a spreadsheet's export), not a description: "
        "qrlfs-import turns it into one (qrlfs-import -o map.ini marks.csv)");
  }
  if (const auto kind = geographic_kind(bytes.substr(0, 4096))) {
    return "this is " + std::string(kind->what) +
           ", not a description: qrlfs-import turns it into one, placing each mark on the map "
           "picture through its control points (qrlfs-import --control control.csv -o map.ini " +
           std::string(kind->example) + ")";
  }
  if (bytes.find('\n') == std::string_view::npos && bytes.find('\r') != bytes.rfind('\r')) {
    return std::string(
        "the lines end in CR alone, so the whole file reads as one line: save it "
        "with LF or CRLF line ends and convert again");
  }
  return std::nullopt;
}
