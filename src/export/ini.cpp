#include "export/ini.h"

#include <algorithm>
#include <array>

#include "export/text_fields.h"
#include "ini/io_ini.h"
#include "io/utf8.h"

namespace {

std::string coordinate(std::int32_t value, std::size_t index, std::string_view key,
                       Export_Warnings& warnings) {
  if (value != INI_NO_VALUE) return std::to_string(value);
  warnings.add(
      "coordinates of 850206",
      Export_Mark_Warning(index, std::string(key) +
                                     " is 850206, which a description cannot hold (it stands for "
                                     "\"no value\"): written as 850207"));
  return std::to_string(value + 1);
}

// The text as a description can hold it: one line, and no longer than the field takes.
std::string text_value(std::span<const char> field, std::size_t index, std::string_view key,
                       Export_Warnings& warnings) {
  std::string text(Export_Field(field, index, key, warnings));
  if (text.size() == field.size()) {
    text.resize(Utf8_Fit(text, field.size() - 1));
    warnings.add(
        "texts without an end",
        Export_Mark_Warning(index, std::string(key) + " fills its field without an end: cut to " +
                                       std::to_string(text.size()) + " bytes"));
  }
  if (text.find_first_of("\r\n") != std::string::npos) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    warnings.add(
        "line breaks",
        Export_Mark_Warning(index, std::string(key) +
                                       " holds a line break, which a description cannot hold: "
                                       "written as a blank"));
  }
  return text;
}

}  // namespace

std::string Export_Ini(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                       Export_Warnings& warnings) {
  std::string out = "[MapInfo]\r\nMAP_NAME=" + options.map_name + "\r\nB=1\r\nGeoMark=1\r\n";
  if (marks.empty()) {
    warnings.add("no marks", "the file holds no marks; its description converts to one empty mark");
  }
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += "\r\n[GeoMark" + std::to_string(i) + "]\r\n";
    out += "X=" + coordinate(m.X, i, "X", warnings) + "\r\n";
    out += "Y=" + coordinate(m.Y, i, "Y", warnings) + "\r\n";
    // In the order the converter reads them: the first empty one ends the marks.
    const std::array<std::pair<std::string_view, std::string>, 3> texts{{
        {"Name", text_value(m.Name, i, "Name", warnings)},
        {"Info", text_value(m.Info, i, "Info", warnings)},
        {"Tel", text_value(m.Tel, i, "Tel", warnings)},
    }};
    for (std::size_t t = 0; t < texts.size(); ++t) {
      std::string value = texts[t].second;
      const bool later = std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(t) + 1,
                                     texts.end(), [](const auto& x) { return !x.second.empty(); });
      if (value.empty() && (i > 0 || marks.size() > 1 || later)) {
        value = " ";
        warnings.add(
            "empty texts",
            Export_Mark_Warning(
                i, std::string(texts[t].first) +
                       " is empty, which would end the marks there: written as one blank"));
      }
      out += std::string(texts[t].first) + "=" + value + "\r\n";
    }
  }
  return out;
}
