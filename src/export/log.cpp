/*
 * Renders the marks in span order into one string, numbered by their position in the span; an
 * empty span gives an empty string.
 */
#include "export/log.h"

std::string Export_Log(std::span<const QRLFS_Mark> marks) {
  std::string out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += "Num=" + std::to_string(i) + "    X=" + std::to_string(m.X) +
           "      Y=" + std::to_string(m.Y) + "\nName=";
    out += field_text(m.Name);
    out += "\nTel=";
    out += field_text(m.Tel);
    out += "\nInfo=";
    out += field_text(m.Info);
    out += "\n\n";
  }
  return out;
}
