/*
 * Turns control points or a world file into a placement that maps the map's plane to picture
 * pixels. Control points go through two steps: the bytes are told apart as a .points file or a
 * plain CSV and read into a Control_Set in Web Mercator metres, then a transform is fitted to that
 * set. Both readers share one table reader, which finds columns by header name and hands back
 * numbers in the order the caller listed the columns. A world file skips the fit, as its six
 * numbers are already a transform, only in the opposite direction. Problems go to the messages
 * with their line, and an error ends in nullopt.
 */
#include "import/control_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "import/csv_cells.h"
#include "import/csv_rows.h"
#include "io/utf8.h"

namespace {

// A table's columns: the names each may have (lower case), the first the one messages use.
using Column_Names = std::vector<std::vector<std::string_view>>;

// The rows of a table with a header naming columns, each as the numbers in
// those columns, with its line; nullopt, after errors at their lines, when
// a column is missing or a cell holds no number.
struct Numbers_Row {
  // One value per requested column, in the order of the request and not of the file; the callers
  // index it by that order.
  std::vector<double> values;
  std::size_t line;
};
std::optional<std::vector<Numbers_Row>> read_table(std::string_view text, std::size_t first_line,
                                                   const Column_Names& columns,
                                                   std::string_view where, Diagnostics& messages) {
  // For each wanted column its cell position in the file, with SIZE_MAX for not found yet.
  std::vector<std::size_t> index(columns.size(), SIZE_MAX);
  std::vector<Numbers_Row> rows;
  bool header = true, failed = false;
  const auto error = [&](std::size_t line, std::string message) {
    messages.add(where, line, Severity::error, "control points", std::move(message));
    failed = true;
  };
  std::string why;
  const bool read = Csv_Rows(
      text, first_line,
      [&](std::span<const std::string> cells, std::size_t line) {
        if (header) {
          header = false;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            // The first matching cell wins, so a repeated column name further right is ignored.
            for (std::size_t k = 0; k < cells.size() && index[c] == SIZE_MAX; ++k) {
              const std::string name = Text_Ascii_Lower(Text_Trimmed(cells[k]));
              if (std::find(columns[c].begin(), columns[c].end(), name) != columns[c].end())
                index[c] = k;
            }
          }
          std::string missing;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            if (index[c] == SIZE_MAX)
              missing += (missing.empty() ? "" : ", ") + std::string(columns[c][0]);
          }
          if (!missing.empty()) error(line, "the header lacks the columns " + missing);
          return;
        }
        // After a header error no row is read, as the positions would be unusable. After a bad
        // cell the later rows are skipped too, so a table reports the faulty cells of one row
        // only.
        if (failed) return;
        Numbers_Row row{{}, line};
        for (std::size_t c = 0; c < columns.size(); ++c) {
          // A row shorter than the header gives an empty cell here, which then fails as not a
          // number, instead of a read past its end.
          const std::string_view cell =
              index[c] < cells.size() ? std::string_view(cells[index[c]]) : "";
          const auto value = Csv_Decimal(cell);
          if (!value) {
            error(line, std::string(columns[c][0]) + " is " + Csv_Shown(cell) + ", not a number");
          }
          // The 0 for a bad cell only keeps the positions aligned while the row's other cells are
          // checked; the table is dropped in the end.
          row.values.push_back(value.value_or(0));
        }
        rows.push_back(std::move(row));
      },
      why);
  if (!read) error(first_line, "cannot read the control points: " + why);
  // Without the check of failed, a read that broke off before its first row would also be called
  // an empty file.
  if (header && !failed) error(first_line, "no header line: the file is empty");
  if (failed) return std::nullopt;
  return rows;
}

// The plane a georeferencer's "#CRS: ..." line names; nullopt when it is neither.
std::optional<Place_Plane> plane_of(std::string_view crs) {
  const std::string text = Text_Ascii_Lower(crs);
  // Mercator must be tested first: a full description of EPSG:3857 also names the "WGS 84" system
  // it is based on, and would otherwise be taken for degrees.
  if (text.find("3857") != std::string::npos || text.find("pseudo-mercator") != std::string::npos) {
    return Place_Plane::mercator;
  }
  if (text.find("4326") != std::string::npos || text.find("\"wgs 84\"") != std::string::npos) {
    return Place_Plane::degrees;
  }
  return std::nullopt;
}

// A point given in degrees, in Web Mercator metres; nullopt after an error at line.
std::optional<Plane_Point> projected(Geo_Point at, std::size_t line, std::string_view where,
                                     Diagnostics& messages) {
  if (Place_Geo_Holds(at)) return Place_Mercator(at);
  // The hint about swapped values needs a latitude that is impossible and a longitude that could
  // be one: latitude 120 with longitude 45 gets it, latitude 87 with longitude 10 does not.
  messages.add(
      where, line, Severity::error, "control points",
      "latitude " + std::to_string(at.lat) + " and longitude " + std::to_string(at.lon) +
          " lie beyond what a map picture can show (latitude within \u00b185.0511\u00b0, "
          "longitude within \u00b1180\u00b0)" +
          (std::abs(at.lat) > 90 && std::abs(at.lon) <= 90 ? ": are latitude and longitude swapped?"
                                                           : ""));
  return std::nullopt;
}

std::optional<Control_Set> read_points_file(std::string_view bytes, std::string_view where,
                                            Diagnostics& messages) {
  std::size_t first_line = 1;
  std::optional<Place_Plane> plane;
  if (bytes.starts_with("#CRS:")) {
    const std::string_view crs = bytes.substr(0, bytes.find('\n'));
    plane = plane_of(crs);
    if (!plane) {
      messages.add(where, 1, Severity::error, "control points",
                   "the reference of the map coordinates is neither EPSG:4326 nor EPSG:3857: "
                   "set the georeferencer's target to one of them");
      return std::nullopt;
    }
    // Takes off the line with its line feed; the minimum covers a file that ends without one.
    // Counting then goes on at 2, so that messages still name lines of the whole file.
    bytes.remove_prefix(std::min(crs.size() + 1, bytes.size()));
    first_line = 2;
  }
  const auto rows = read_table(
      bytes, first_line, {{"mapx"}, {"mapy"}, {"pixelx"}, {"pixely"}, {"enable"}}, where, messages);
  if (!rows) return std::nullopt;
  // One row beyond 180 in mapX or 90 in mapY makes the whole table metres. Disabled rows count in
  // this choice as well, and a table without rows is taken as degrees.
  if (!plane) {
    // Without the line, the numbers tell: degrees never pass 180.
    const bool degrees = std::all_of(rows->begin(), rows->end(), [](const Numbers_Row& row) {
      return std::abs(row.values[0]) <= 180 && std::abs(row.values[1]) <= 90;
    });
    plane = degrees ? Place_Plane::degrees : Place_Plane::mercator;
    messages.add(where, std::nullopt, Severity::note, "control points",
                 std::string("no #CRS line: the map coordinates are taken as ") +
                     (degrees ? "degrees (EPSG:4326)" : "Web Mercator metres (EPSG:3857)"));
  }
  Control_Set set;
  bool failed = false;
  for (const Numbers_Row& row : *rows) {
    if (row.values[4] == 0) continue;  // left out in the georeferencer
    std::optional<Plane_Point> at = Plane_Point{row.values[0], row.values[1]};
    if (*plane == Place_Plane::degrees) {
      // mapX is the longitude and mapY the latitude, while Geo_Point takes the latitude first,
      // hence the swapped indexes.
      at = projected({row.values[1], row.values[0]}, row.line, where, messages);
    }
    // The loop goes on after a bad point so that each one gets its message; the empty point stored
    // for it never leaves this function.
    failed = failed || !at;
    // Pixel Y is negative in this file and counts downward in a Control_Set: -120 becomes 120.
    set.points.push_back({at.value_or(Plane_Point{}), {row.values[2], -row.values[3]}});
    set.lines.push_back(row.line);
  }
  if (failed) return std::nullopt;
  return set;
}

std::optional<Control_Set> read_control_csv(std::string_view bytes, std::string_view where,
                                            Diagnostics& messages) {
  // The order of this list fixes the indexes below: 0 and 1 are the pixel, 2 the latitude, 3 the
  // longitude.
  const auto rows =
      read_table(bytes, 1, {{"x"}, {"y"}, {"lat", "latitude"}, {"lon", "lng", "long", "longitude"}},
                 where, messages);
  if (!rows) return std::nullopt;
  Control_Set set;
  bool failed = false;
  for (const Numbers_Row& row : *rows) {
    const auto at = projected({row.values[2], row.values[3]}, row.line, where, messages);
    failed = failed || !at;
    set.points.push_back({at.value_or(Plane_Point{}), {row.values[0], row.values[1]}});
    set.lines.push_back(row.line);
  }
  if (failed) return std::nullopt;
  return set;
}

std::string pixels(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f px", value);
  return text.data();
}

}  // namespace

std::optional<Control_Set> Import_Control_Points(std::string_view bytes, std::string_view where,
                                                 Diagnostics& messages) {
  // A byte order mark would hide the "#CRS:" start and stick to the first column name, so it goes
  // before either is looked at.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string head = Text_Ascii_Lower(bytes.substr(0, bytes.find('\n')));
  // A .points file may lack the #CRS line, and is then known by the mapX column in its first line.
  if (bytes.starts_with("#CRS:") || head.find("mapx") != std::string::npos) {
    return read_points_file(bytes, where, messages);
  }
  return read_control_csv(bytes, where, messages);
}

std::optional<Placement> Import_Fit_Control(const Control_Set& set, std::string_view where,
                                            Diagnostics& messages) {
  // The faulty points, residuals and outliers in the result are indexes into set.points; set.lines
  // runs parallel to it and turns them into file lines.
  const Place_Fit_Result fit = Place_Fit(set.points);
  if (!fit.to_pixels) {
    std::string lines;
    for (std::size_t k = 0; k < fit.faulty.size(); ++k) {
      // Joins the lines as a sentence would: 4, 7 and 9.
      lines += (k == 0                       ? ""
                : k + 1 == fit.faulty.size() ? " and "
                                             : ", ") +
               std::to_string(set.lines[fit.faulty[k]]);
    }
    const std::optional<std::size_t> first =
        fit.faulty.empty() ? std::nullopt : std::optional(set.lines[fit.faulty.front()]);
    messages.add(
        where, first, Severity::error, "control points",
        fit.faulty.size() < 2 ? fit.why : "the control points at lines " + lines + ": " + fit.why);
    return std::nullopt;
  }
  // Two points fix a similarity and three an affine transform exactly: residuals only beyond.
  if (set.points.size() > 3) {
    // Each point's note comes first, then the summary, then the warnings for outliers, so a point
    // far off is named twice.
    for (std::size_t i = 0; i < set.points.size(); ++i) {
      messages.add(
          where, set.lines[i], Severity::note, "residuals",
          "this control point lies " + pixels(fit.residuals[i]) + " from where the fit puts it");
    }
    messages.add(where, std::nullopt, Severity::note, "residuals",
                 "an affine transform fitted to " + std::to_string(set.points.size()) +
                     " control points: root mean square of the residuals " + pixels(fit.rms));
    for (const std::size_t i : Place_Outliers(fit.residuals)) {
      messages.add(where, set.lines[i], Severity::warning, "control points off",
                   "this control point lies " + pixels(fit.residuals[i]) +
                       " from where the others put it: check its pixel, and whether its latitude "
                       "and longitude are swapped");
    }
  }
  // The plane is fixed because both readers have converted their points to Web Mercator before the
  // fit.
  return Placement{Place_Plane::mercator, *fit.to_pixels};
}

std::optional<Placement> Import_World_File(std::string_view bytes, Place_Plane plane,
                                           std::string_view where, Diagnostics& messages) {
  std::array<double, 6> v{};
  std::size_t count = 0, line = 0;
  // The line count rises for blank lines too, although they are skipped as values, so that line +
  // 1 is the line in the file.
  for (std::size_t begin = 0; begin < bytes.size(); ++line) {
    // On a last line without a line feed, find gives npos and the minimum makes it the end of the
    // bytes.
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    const std::string_view text = Text_Trimmed(bytes.substr(begin, end - begin));
    begin = end + 1;
    if (text.empty()) continue;
    const auto value = Csv_Decimal(text);
    // The test of count comes before the store below and keeps it inside the six places.
    if (!value || count == v.size()) {
      messages.add(where, line + 1, Severity::error, "world file",
                   count == v.size() ? "a world file holds six numbers, and this is a seventh line"
                                     : Csv_Shown(text) + " is not a number");
      return std::nullopt;
    }
    v[count++] = *value;
  }
  // Pixel to plane: x = A col + B row + C, y = D col + E row + F (the lines hold A, D, B, E, C, F).
  const Place_Affine to_plane{v[0], v[2], v[4], v[1], v[3], v[5]};
  const auto to_pixels = to_plane.inverse();
  // Too few numbers leave zeros in v, which can also make the transform impossible to invert, so
  // the message looks at the count first.
  if (count != v.size() || !to_pixels) {
    messages.add(where, std::nullopt, Severity::error, "world file",
                 count != v.size() ? "a world file holds six numbers, one a line; this one holds " +
                                         std::to_string(count)
                                   : "the pixel sizes are zero: the file places no picture");
    return std::nullopt;
  }
  return Placement{plane, *to_pixels};
}
