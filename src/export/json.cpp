#include "export/json.h"

#include "export/json_text.h"
#include "export/text_fields.h"

Huge_String Export_Json(std::span<const QRLFS_Mark> marks, const Export_Options&,
                        Export_Warnings& warnings) {
  Huge_String out;
  out.reserve(32 + marks.size() * (QRLFS_RECORD_SIZE + 128));
  out += "{\n  \"marks\": [";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += i == 0 ? "\n    {\n      \"index\": " : ",\n    {\n      \"index\": ";
    Huge_Append_Integer(out, static_cast<std::int64_t>(i));
    out += ",\n      \"x\": ";
    Huge_Append_Integer(out, m.X);
    out += ",\n      \"y\": ";
    Huge_Append_Integer(out, m.Y);
    out += ",\n      \"name\": ";
    Json_Append_String(out, Export_Utf8_Field(m.Name, i, "Name", warnings));
    out += ",\n      \"tel\": ";
    Json_Append_String(out, Export_Utf8_Field(m.Tel, i, "Tel", warnings));
    out += ",\n      \"info\": ";
    Json_Append_String(out, Export_Utf8_Field(m.Info, i, "Info", warnings));
    out += "\n    }";
  }
  out += marks.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}
