#include "export/json.h"

#include <nlohmann/json.hpp>

#include "export/text_fields.h"

std::string Export_Json(std::span<const QRLFS_Mark> marks, const Export_Options&,
                        Export_Warnings& warnings) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    list.push_back({{"index", i},
                    {"x", m.X},
                    {"y", m.Y},
                    {"name", Export_Utf8_Field(m.Name, i, "Name", warnings)},
                    {"tel", Export_Utf8_Field(m.Tel, i, "Tel", warnings)},
                    {"info", Export_Utf8_Field(m.Info, i, "Info", warnings)}});
  }
  const nlohmann::ordered_json document = {{"marks", std::move(list)}};
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
