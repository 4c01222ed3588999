#include "export/json.h"

#include <nlohmann/json.hpp>

#include "export/text_fields.h"
#include "ini/utf8.h"

namespace {

std::string text(std::span<const char> field, std::size_t index, std::string_view key,
                 Export_Warnings& warnings) {
  const std::string_view value = Export_Field(field, index, key, warnings);
  if (!utf8_valid(value)) {
    warnings.push_back(Export_Mark_Warning(
        index, std::string(key) + " is not valid UTF-8: written with U+FFFD for the bad bytes"));
  }
  return std::string(value);
}

}  // namespace

std::string Export_Json(std::span<const QRLFS_Mark> marks, const Export_Options&,
                        Export_Warnings& warnings) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    list.push_back({{"index", i},
                    {"x", m.X},
                    {"y", m.Y},
                    {"name", text(m.Name, i, "Name", warnings)},
                    {"tel", text(m.Tel, i, "Tel", warnings)},
                    {"info", text(m.Info, i, "Info", warnings)}});
  }
  const nlohmann::ordered_json document = {{"marks", std::move(list)}};
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
