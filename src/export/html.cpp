#include "export/html.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "export/html_page.h"
#include "export/json_text.h"
#include "export/text_fields.h"

namespace {

// Appends the bytes in base64.
void append_base64(Huge_String& out, std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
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
}

// The text compressed as a zlib stream (RFC 1950), which browsers unpack as "deflate".
Huge_String zlib_compress(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  Huge_String packed(size, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                               reinterpret_cast<const Bytef*>(text.data()),
                               static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) throw std::bad_alloc();  // the bound always fits: only memory can run out
  packed.resize(size);
  return packed;
}

}  // namespace

Huge_String Export_Html(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                        Export_Warnings& warnings) {
  // The data, as JSON; compressed, its characters never reach the page's markup.
  Huge_String json;
  json.reserve(64 + marks.size() * 200);
  json += "{\"title\":";
  Json_Append_String(json, options.map_name.empty() ? "Marks" : options.map_name, false);
  json += ",\"source\":";
  Json_Append_String(json, options.source, false);
  json += ",\"marks\":[";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    json += i == 0 ? "[" : ",[";
    Huge_Append_Integer(json, m.X);
    json += ',';
    Huge_Append_Integer(json, m.Y);
    json += ',';
    Json_Append_String(json, Export_Utf8_Field(m.Name, i, "Name", warnings), false);
    json += ',';
    Json_Append_String(json, Export_Utf8_Field(m.Tel, i, "Tel", warnings), false);
    json += ',';
    Json_Append_String(json, Export_Utf8_Field(m.Info, i, "Info", warnings), false);
    json += ']';
  }
  json += "]}";
  const Huge_String packed = zlib_compress(json);

  Huge_String out(HTML_PAGE_HEAD);
  out.reserve(HTML_PAGE_HEAD.size() + HTML_PAGE_TAIL.size() + packed.size() / 3 * 4 + 8 +
              (options.background ? options.background->bytes.size() / 3 * 4 + 128 : 0));
  append_base64(out, packed);
  if (options.background) {
    // JSON that may stand inside <script>: no '<' can close the element.
    const Export_Picture& picture = *options.background;
    out += HTML_PAGE_PICTURE;
    out += "{\"src\":\"data:";
    out += picture.mime_type;
    out += ";base64,";
    append_base64(out, picture.bytes);
    out += "\",\"x\":";
    Json_Append_Number(out, picture.x);
    out += ",\"y\":";
    Json_Append_Number(out, picture.y);
    out += ",\"scale\":";
    Json_Append_Number(out, picture.scale);
    out += '}';
  }
  out += HTML_PAGE_TAIL;
  return out;
}
