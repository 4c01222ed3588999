/*
 * Writes a header line and then one line for each mark, each text going through Export_Field with
 * its index and field name, then through the quoting, which copies it whole when nothing in it is
 * special.
 */
#include "export/csv.h"

#include <algorithm>

#include "export/text_fields.h"

void Export_Csv_Field(Text_Sink& out, std::string_view text, char delimiter) {
  const auto special = [delimiter](char c) {
    return c == delimiter || c == '"' || c == '\r' || c == '\n';
  };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  out += '"';
  // Each pass copies up to and including the next quote and adds a second, so a"b goes out as
  // "a""b".
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    out += text.substr(0, quote + 1);
    out += '"';
    text.remove_prefix(quote + 1);
  }
  out += text;
  out += '"';
}

void Export_Csv(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out) {
  const char d = options.delimiter;
  out.expect(32 + marks.count() * (QRLFS_RECORD_SIZE + 32));
  // A byte-order mark tells a spreadsheet the text is UTF-8; the import skips it.
  if (options.bom) out += "\xEF\xBB\xBF";
  out += "X";
  out += d;
  out += "Y";
  for (const Mark_Field& field : MARK_FIELDS) {
    out += d;
    out += field.name;
  }
  out += "\r\n";
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    out.append_integer(at.X);
    out += d;
    out.append_integer(at.Y);
    out += d;
    for (const Mark_Field& field : MARK_FIELDS) {
      // The delimiter after Y is already out. The test compares addresses, so field must stay a
      // reference: a copy would never equal the first entry.
      if (&field != &MARK_FIELDS[0]) out += d;
      Export_Csv_Field(out, Export_Field(field.in(m), i, field.name, warnings), d);
    }
    out += "\r\n";
  }
}
