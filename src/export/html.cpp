#include "export/html.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "export/html_page.h"
#include "export/text_fields.h"

namespace {

// JSON that may stand inside <script>: no '<' can close the element, and no
// '>' or '&' can be read as markup.
std::string script_safe(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (const char c : json) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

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

std::string Export_Html(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                        Export_Warnings& warnings) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    list.push_back({m.X, m.Y, Export_Utf8_Field(m.Name, i, "Name", warnings),
                    Export_Utf8_Field(m.Tel, i, "Tel", warnings),
                    Export_Utf8_Field(m.Info, i, "Info", warnings)});
  }
  nlohmann::ordered_json data = {
      {"title", options.map_name.empty() ? std::string("Marks") : options.map_name},
      {"source", options.source},
      {"marks", std::move(list)}};
  if (options.background) {
    const Export_Picture& picture = *options.background;
    data["background"] = {{"src", "data:" + picture.mime_type + ";base64," + base64(picture.bytes)},
                          {"x", picture.x},
                          {"y", picture.y},
                          {"scale", picture.scale}};
  }
  const std::string json = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(HTML_PAGE_HEAD) + script_safe(json) + std::string(HTML_PAGE_TAIL);
}
