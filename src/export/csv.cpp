#include "export/csv.h"

#include <algorithm>

#include "export/text_fields.h"

namespace {

// Appends one field as RFC 4180 writes it.
void append_field(Huge_String& out, std::string_view text) {
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  out += '"';
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    out += text.substr(0, quote + 1);
    out += '"';
    text.remove_prefix(quote + 1);
  }
  out += text;
  out += '"';
}

}  // namespace

Huge_String Export_Csv(const Marks& marks, const Export_Options&, Export_Warnings& warnings) {
  Huge_String out;
  out.reserve(32 + marks.count() * (QRLFS_RECORD_SIZE + 32));
  out += "X,Y,Name,Tel,Info\r\n";
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    Huge_Append_Integer(out, at.X);
    out += ',';
    Huge_Append_Integer(out, at.Y);
    out += ',';
    append_field(out, Export_Field(m.Name, i, "Name", warnings));
    out += ',';
    append_field(out, Export_Field(m.Tel, i, "Tel", warnings));
    out += ',';
    append_field(out, Export_Field(m.Info, i, "Info", warnings));
    out += "\r\n";
  }
  return out;
}
