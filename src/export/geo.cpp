/*
 * Writes the marks as GeoJSON, GPX or KML, one loop a format over the same helpers. point_of takes
 * a mark's pixel to a latitude and longitude or adds a warning, and a mark without a point is
 * skipped before its texts are looked at. The texts of the others pass through Export_Utf8_Field
 * and are then escaped as JSON or XML. Output is appended in document order, and nothing is
 * carried from one mark to the next but the GeoJSON writer's comma flag.
 */
#include "export/geo.h"

#include <array>
#include <charconv>
#include <optional>

#include "export/json_text.h"
#include "export/markup_text.h"
#include "export/text_fields.h"
#include "io/utf8.h"

namespace {

// The point of mark i; nullopt, with a warning, when the placement cannot give one.
std::optional<Geo_Point> point_of(const Marks& marks, std::size_t i, const Export_Options& options,
                                  Export_Warnings& warnings) {
  const Mark_Coord at = marks.coords()[i];
  const auto point =
      options.placement
          ? Place_Geo(*options.placement, {static_cast<double>(at.X), static_cast<double>(at.Y)})
          : std::nullopt;
  // A missing placement, a pixel with no way back and a point that Place_Geo_Holds refuses all end
  // in the same warning. The order matters, since *point may be read only once it is known to
  // exist.
  if (!point || !Place_Geo_Holds(*point)) {
    warnings.add("marks without a place",
                 Export_Mark_Warning(i,
                                     "its pixel lies off the earth the placement describes; "
                                     "left out"));
    return std::nullopt;
  }
  return point;
}

void append_degrees(Text_Sink& out, double value) {
  // to_chars with a precision writes what printf's "%.7f" writes, at a fraction of its cost.
  std::array<char, 400> text{};  // room for any double in fixed notation
  // The largest double has 309 digits before the point, so with a sign, the point and 7 decimals
  // it takes 318 characters; the buffer cannot run out and result.ec needs no look. The decimal
  // sign is a dot in every locale, as all three formats require: 11.566 becomes 11.5660000.
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 7);
  out += std::string_view(text.data(), result.ptr);
}

// A text as the way back gives it: the one blank a description holds for
// an empty Tel or Info (it would end the marks there) is no text to a map tool.
std::string_view given(std::string_view text) {
  // Only a text that is empty or all blanks is emptied; " 12 " keeps its blanks.
  return text.find_first_not_of(' ') == std::string_view::npos ? std::string_view() : text;
}

}  // namespace

void Export_Geojson(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                    Text_Sink& out) {
  out.expect(64 + marks.count() * (QRLFS_RECORD_SIZE + 160));
  out += "{\"type\": \"FeatureCollection\", \"features\": [";
  // Testing i == 0 would not do: when mark 0 is left out, the first feature written would start
  // with a comma and the JSON would be invalid.
  bool first = true;
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const auto point = point_of(marks, i, options, warnings);
    if (!point) continue;
    const Mark_Text& m = marks.texts()[i];
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [";
    append_degrees(out, point->lon);
    out += ", ";
    append_degrees(out, point->lat);
    out += "]}, \"properties\": {\"index\": ";
    // The index is the mark's own, not a count of features: with mark 1 left out, the features
    // carry 0 and 2.
    out.append_integer(static_cast<std::int64_t>(i));
    out += ", \"name\": ";
    Json_Append_String(out, Export_Utf8_Field(m.Name, i, "Name", warnings));
    out += ", \"tel\": ";
    // An empty tel or info is still written, as "", so each feature has the same four properties;
    // GPX and KML leave the element out instead.
    Json_Append_String(out, given(Export_Utf8_Field(m.Tel, i, "Tel", warnings)));
    out += ", \"info\": ";
    Json_Append_String(out, given(Export_Utf8_Field(m.Info, i, "Info", warnings)));
    out += "}}";
  }
  out += "\n]}\n";
}

void Export_Gpx(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out) {
  out.expect(256 + marks.count() * (QRLFS_RECORD_SIZE + 200));
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"qrlfs-dump\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
      "xmlns:qrlfs=\"urn:qrlfs:gpx:1\">\n";
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const auto point = point_of(marks, i, options, warnings);
    if (!point) continue;
    const Mark_Text& m = marks.texts()[i];
    out += "  <wpt lat=\"";
    append_degrees(out, point->lat);
    out += "\" lon=\"";
    append_degrees(out, point->lon);
    out += "\">\n    <name>";
    Export_Append_Markup(out, Export_Utf8_Field(m.Name, i, "Name", warnings), Markup::xml);
    out += "</name>\n";
    if (const auto info = given(Export_Utf8_Field(m.Info, i, "Info", warnings)); !info.empty()) {
      out += "    <desc>";
      Export_Append_Markup(out, info, Markup::xml);
      out += "</desc>\n";
    }
    // The GPX schema fixes the order of a waypoint's children, with extensions last. The qrlfs
    // prefix is bound on the root element, so a change to it must be made in both places.
    out += "    <extensions><qrlfs:index>";
    out.append_integer(static_cast<std::int64_t>(i));
    out += "</qrlfs:index>";
    if (const auto tel = given(Export_Utf8_Field(m.Tel, i, "Tel", warnings)); !tel.empty()) {
      out += "<qrlfs:phone>";
      Export_Append_Markup(out, tel, Markup::xml);
      out += "</qrlfs:phone>";
    }
    out += "</extensions>\n  </wpt>\n";
  }
  out += "</gpx>\n";
}

void Export_Kml(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out) {
  out.expect(256 + marks.count() * (QRLFS_RECORD_SIZE + 260));
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n  <name>";
  Export_Append_Markup(out, options.map_name, Markup::xml);
  out += "</name>\n";
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const auto point = point_of(marks, i, options, warnings);
    if (!point) continue;
    const Mark_Text& m = marks.texts()[i];
    out += "  <Placemark>\n    <name>";
    Export_Append_Markup(out, Export_Utf8_Field(m.Name, i, "Name", warnings), Markup::xml);
    out += "</name>\n";
    if (const auto info = given(Export_Utf8_Field(m.Info, i, "Info", warnings)); !info.empty()) {
      out += "    <description>";
      Export_Append_Markup(out, info, Markup::xml);
      out += "</description>\n";
    }
    out += "    <ExtendedData><Data name=\"index\"><value>";
    out.append_integer(static_cast<std::int64_t>(i));
    out += "</value></Data>";
    if (const auto tel = given(Export_Utf8_Field(m.Tel, i, "Tel", warnings)); !tel.empty()) {
      out += "<Data name=\"tel\"><value>";
      Export_Append_Markup(out, tel, Markup::xml);
      out += "</value></Data>";
    }
    out += "</ExtendedData>\n    <Point><coordinates>";
    // Longitude comes first, the reverse of GPX's lat and lon, and no blank may follow the comma,
    // because KML separates whole coordinate tuples by white space.
    append_degrees(out, point->lon);
    out += ",";
    append_degrees(out, point->lat);
    out += "</coordinates></Point>\n  </Placemark>\n";
  }
  out += "</Document>\n</kml>\n";
}
