/*
 * Writes the marks as one JSON object in a single pass over the sink, with commas and indentation
 * spelled out in the pieces.
 */
#include "export/json.h"

#include "export/json_text.h"
#include "export/text_fields.h"

void Export_Json(const Marks& marks, const Export_Options&, Export_Warnings& warnings,
                 Text_Sink& out) {
  out.expect(32 + marks.count() * (QRLFS_RECORD_SIZE + 128));
  out += "{\n  \"marks\": [";
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    // The comma stands before each mark but the first, so none trails the last.
    out += i == 0 ? "\n    {\n      \"index\": " : ",\n    {\n      \"index\": ";
    out.append_integer(static_cast<std::int64_t>(i));
    out += ",\n      \"x\": ";
    out.append_integer(at.X);
    out += ",\n      \"y\": ";
    out.append_integer(at.Y);
    for (const Mark_Field& field : MARK_FIELDS) {
      out += ",\n      \"";
      out += field.lower;
      out += "\": ";
      // The field reader only warns of bad UTF-8; the string writer replaces it.
      Json_Append_String(out, Export_Utf8_Field(field.in(m), i, field.name, warnings));
    }
    out += "\n    }";
  }
  out += (marks.count() == 0) ? "]\n}\n" : "\n  ]\n}\n";
}
