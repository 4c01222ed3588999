#include "export/ini.h"

#include <algorithm>
#include <array>

#include "export/text_fields.h"
#include "ini/io_ini.h"
#include "marks/rules.h"

namespace {

// The value a description can hold: 850206 stands for "no value" there.
std::int64_t coordinate(std::int32_t value, std::size_t index, std::string_view key,
                        Export_Warnings& warnings) {
  if (Rules_Coordinate_Holds(value)) return value;
  warnings.add(
      "coordinates of 850206",
      Export_Mark_Warning(index, std::string(key) +
                                     " is 850206, which a description cannot hold (it stands for "
                                     "\"no value\"): written as 850207"));
  return std::int64_t{value} + 1;
}

// The text as a description can hold it (marks/rules.h): one line, and no
// longer than the field takes; a text that must change is changed in
// scratch. An empty text stays empty here: the caller knows whether it would
// end the marks.
std::string_view text_value(std::span<const char> field, std::size_t index, std::string_view key,
                            Export_Warnings& warnings, std::string& scratch) {
  const std::string_view field_text = Export_Field(field, index, key, warnings);
  if (field_text.empty()) return {};
  // The field's text never runs past its field (Mark_Field_Text): it is never cut here.
  const Rules_Text fitted = Rules_Fit_Text(field_text, field.size(), scratch);
  if (fitted.line_break) {
    warnings.add("line breaks",
                 Export_Mark_Warning(index, std::string(key) + std::string(RULES_LINE_BREAK)));
  }
  return fitted.text;
}

}  // namespace

Huge_String Export_Ini(const Marks& marks, const Export_Options& options,
                       Export_Warnings& warnings) {
  Huge_String out;
  out.reserve(64 + options.map_name.size() + marks.count() * (QRLFS_RECORD_SIZE + 64));
  out += "[MapInfo]\r\nMAP_NAME=";
  out += options.map_name;
  out += "\r\nB=1\r\nGeoMark=1\r\n";
  if ((marks.count() == 0)) {
    warnings.add("no marks", "the file holds no marks; its description converts to one empty mark");
  }
  std::array<std::string, 3> scratch;
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    out += "\r\n[GeoMark";
    Huge_Append_Integer(out, static_cast<std::int64_t>(i));
    out += "]\r\nX=";
    Huge_Append_Integer(out, coordinate(at.X, i, "X", warnings));
    out += "\r\nY=";
    Huge_Append_Integer(out, coordinate(at.Y, i, "Y", warnings));
    out += "\r\n";
    // In the order the converter reads them: the first empty one ends the marks.
    const std::array<std::pair<std::string_view, std::string_view>, 3> texts{{
        {"Name", text_value(m.Name, i, "Name", warnings, scratch[0])},
        {"Info", text_value(m.Info, i, "Info", warnings, scratch[1])},
        {"Tel", text_value(m.Tel, i, "Tel", warnings, scratch[2])},
    }};
    for (std::size_t t = 0; t < texts.size(); ++t) {
      std::string_view value = texts[t].second;
      const bool later = std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(t) + 1,
                                     texts.end(), [](const auto& x) { return !x.second.empty(); });
      if (value.empty() && (i > 0 || marks.count() > 1 || later)) {
        value = " ";
        warnings.add("empty texts", Export_Mark_Warning(i, std::string(texts[t].first) +
                                                               std::string(RULES_EMPTY_TEXT)));
      }
      out += texts[t].first;
      out += '=';
      out += value;
      out += "\r\n";
    }
  }
  return out;
}
