/*
 * Puts geographic points on the picture's pixels, and checks the marks that result. A line or
 * shape is first reduced to one centre, which can then be placed like a single point. The two
 * checks read a filled Imported, in which a mark's coordinates, texts and source share one index;
 * they add messages and change no mark.
 */
#include "import/placing.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "io/console.h"

namespace {

std::string degrees(double value) {
  // to_string writes six decimals, so 48.5 comes as "48.500000" and is stripped to "48.5". For 10
  // the stripping of zeros stops at the point, which keeps the zero of "10".
  std::string text = std::to_string(value);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

Mark_Coord Import_Place_Point(Geo_Point at, const Placement& placement, std::size_t line,
                              const Import_Messages& messages) {
  const auto said = [&at] {
    return "latitude " + degrees(at.lat) + ", longitude " + degrees(at.lon);
  };
  // Asked before projecting, so that Place_Pixel is given only points that Place_Geo_Holds
  // accepts.
  if (!Place_Geo_Holds(at)) {
    messages.sink.add(messages.where, line, Severity::error, "places beyond the map",
                      said() + " lies" + Place_Beyond_Words(at));
    return {};
  }
  const auto pixel = Place_Nearest_Pixel(Place_Pixel(placement, at));
  if (!pixel) {
    messages.sink.add(messages.where, line, Severity::error, "places beyond the map",
                      said() +
                          " lands beyond the pixels a mark can hold: is the control or world "
                          "file for this picture?");
    return {};
  }
  return {(*pixel)[0], (*pixel)[1]};
}

void Import_Check_Picture(const Imported& imported, const Placement* placement,
                          Picture_Size picture, Diagnostics& messages) {
  const auto inside = [&picture](std::int32_t x, std::int32_t y) {
    // The signs are tested before the casts, as a negative number would turn into a large unsigned
    // one. In a picture 800 wide, X runs from 0 to 799.
    return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < picture.width &&
           static_cast<std::uint32_t>(y) < picture.height;
  };
  const auto coords = imported.marks.coords();
  for (std::size_t i = 0; i < coords.size(); ++i) {
    const Mark_Coord at = coords[i];
    if (inside(at.X, at.Y)) continue;
    // The text is handed over as a function, so that the wording and the trial with swapped
    // degrees wait until add_lazily calls for them.
    messages.add_lazily(
        imported.file_of(i), imported.sources[i].line, Severity::warning,
        "marks outside the picture", [&] {
          std::string text = "the mark lands at X=" + std::to_string(at.X) +
                             ", Y=" + std::to_string(at.Y) + ", outside the picture (" +
                             std::to_string(picture.width) + " x " +
                             std::to_string(picture.height) + " pixels)";
          // The slip that most often throws a mark off the map.
          if (const auto& point = imported.sources[i].point; placement != nullptr && point) {
            const Geo_Point swapped{point->lon, point->lat};
            // A longitude such as 120 is no latitude, so the swapped point has to pass the same
            // test as a placed one before it is projected.
            const auto pixel = Place_Geo_Holds(swapped)
                                   ? Place_Nearest_Pixel(Place_Pixel(*placement, swapped))
                                   : std::nullopt;
            if (pixel && inside((*pixel)[0], (*pixel)[1])) {
              text += "; with latitude and longitude swapped it lands inside, at X=" +
                      std::to_string((*pixel)[0]) + ", Y=" + std::to_string((*pixel)[1]);
            }
          }
          return text;
        });
  }
}

void Import_Check_Cut_Names(const Imported& imported, Diagnostics& messages) {
  if (imported.cut_names.empty()) return;
  const auto texts = imported.marks.texts();
  std::map<std::string_view, std::vector<std::size_t>> by_name;  // the marks of each name
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Marks are entered in index order, so each list is ascending. The keys are views into the
    // marks' own name fields, which outlive the map.
    by_name[Mark_Field_Text(texts[i].Name)].push_back(i);
  }
  for (const std::size_t i : imported.cut_names) {
    const std::string_view name = Mark_Field_Text(texts[i].Name);
    const std::vector<std::size_t>& alike = by_name.at(name);
    // Names the first mark with this name, or the last when i is itself the first: of marks 2, 5
    // and 9, mark 5 is told of 2, and mark 2 of 9. When both ends are i, the name is its own and
    // no note is due.
    const std::size_t other = alike.front() != i ? alike.front() : alike.back();
    if (other == i) continue;
    const std::string other_mark =
        imported.numbered ? "mark " + std::to_string(imported.sources[other].line - 1)
                          : "the mark at line " + std::to_string(imported.sources[other].line) +
                                (imported.sources[other].file == imported.sources[i].file
                                     ? std::string()
                                     : " of " + std::string(imported.file_of(other)));
    messages.add(imported.file_of(i), imported.sources[i].line, Severity::note, "names cut alike",
                 "cut to fit its field, the name reads " + Console_Quote(name) +
                     ", as the name of " + other_mark +
                     " does: shorten one of them so that they can be told apart");
  }
}

Geo_Point Import_Centre(std::span<const Geo_Point> points, bool shape) {
  Geo_Point mean{0, 0};
  for (const Geo_Point& p : points) {
    mean.lat += p.lat / static_cast<double>(points.size());
    mean.lon += p.lon / static_cast<double>(points.size());
  }
  if (!shape || points.size() < 3) return mean;
  double area = 0, lat = 0, lon = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Geo_Point& a = points[i];
    // The remainder joins the last vertex to the first. A ring that already repeats its first
    // vertex only gains an edge whose cross is 0.
    const Geo_Point& b = points[(i + 1) % points.size()];
    const double cross = a.lon * b.lat - b.lon * a.lat;
    area += cross;
    lon += (a.lon + b.lon) * cross;
    lat += (a.lat + b.lat) * cross;
  }
  // Points on one line, or all the same, enclose no area to divide by. The sum is negative for a
  // clockwise ring, hence abs.
  if (std::abs(area) < 1e-15) return mean;
  // area is twice the signed area, so the usual divisor of six areas is 3 * area; the ring's
  // direction cancels out. The unit square gives area 2 and sums of 3, so 3 / 6 = 0.5 both ways.
  return {lat / (3 * area), lon / (3 * area)};
}
