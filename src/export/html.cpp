#include "export/html.h"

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
  const nlohmann::ordered_json data = {
      {"title", options.map_name.empty() ? std::string("Marks") : options.map_name},
      {"source", options.source},
      {"marks", std::move(list)}};
  const std::string json = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(HTML_PAGE_HEAD) + script_safe(json) + std::string(HTML_PAGE_TAIL);
}
