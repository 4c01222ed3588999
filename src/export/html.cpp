#include "export/html.h"

#include <algorithm>
#include <cstdint>

#include "export/html_page.h"
#include "export/json_text.h"
#include "export/text_fields.h"

namespace {

// The bytes in base64, for a data: URL.
std::string base64(std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[group >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
  return out;
}

}  // namespace

Huge_String Export_Html(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                        Export_Warnings& warnings) {
  Huge_String out(HTML_PAGE_HEAD);
  out.reserve(HTML_PAGE_HEAD.size() + HTML_PAGE_TAIL.size() + marks.size() * 200 +
              (options.background ? options.background->bytes.size() / 3 * 4 + 64 : 0));
  // The data, as JSON that may stand inside <script>: no '<' can close the
  // element, and no '>' or '&' can be read as markup.
  out += "{\"title\":";
  Json_Append_String(out, options.map_name.empty() ? "Marks" : options.map_name, true);
  out += ",\"source\":";
  Json_Append_String(out, options.source, true);
  out += ",\"marks\":[";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += i == 0 ? "[" : ",[";
    Huge_Append_Integer(out, m.X);
    out += ',';
    Huge_Append_Integer(out, m.Y);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Name, i, "Name", warnings), true);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Tel, i, "Tel", warnings), true);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Info, i, "Info", warnings), true);
    out += ']';
  }
  out += ']';
  if (options.background) {
    const Export_Picture& picture = *options.background;
    out += ",\"background\":{\"src\":";
    Json_Append_String(out, "data:" + picture.mime_type + ";base64," + base64(picture.bytes), true);
    out += ",\"x\":";
    Json_Append_Number(out, picture.x);
    out += ",\"y\":";
    Json_Append_Number(out, picture.y);
    out += ",\"scale\":";
    Json_Append_Number(out, picture.scale);
    out += '}';
  }
  out += '}';
  out += HTML_PAGE_TAIL;
  return out;
}
