#include "export/csv.h"

#include "export/text_fields.h"

namespace {

// One field as RFC 4180 writes it.
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string Export_Csv(std::span<const QRLFS_Mark> marks, const Export_Options&,
                       Export_Warnings& warnings) {
  std::string out = "X,Y,Name,Tel,Info\r\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += std::to_string(m.X) + "," + std::to_string(m.Y) + ",";
    out += csv_field(Export_Field(m.Name, i, "Name", warnings)) + ",";
    out += csv_field(Export_Field(m.Tel, i, "Tel", warnings)) + ",";
    out += csv_field(Export_Field(m.Info, i, "Info", warnings)) + "\r\n";
  }
  return out;
}
