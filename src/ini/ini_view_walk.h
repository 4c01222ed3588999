// ini_view_walk.h - the walk over one section's entries, shared by the
// parts of Ini_View (private to them).
#pragma once

#include "ini/ini_line.h"
#include "ini/ini_view.h"

template <class Visit>
bool Ini_View::walk_section(Place header, Visit visit, Place* next) const {
  if (next != nullptr) *next = {bytes_.size(), 0};
  const std::size_t lf = bytes_.find('\n', header.offset);
  if (lf == std::string_view::npos) return true;  // a header on the last line has no entries
  const std::string_view name = name_at(static_cast<std::uint32_t>(header.offset));
  Ini_Line_Reader reader(bytes_.substr(lf + 1), header.line);
  while (const auto line = reader.next()) {
    if (line->starts_with('[')) {  // the next section
      if (next != nullptr) {
        *next = {static_cast<std::size_t>(line->data() - bytes_.data()), reader.line_number()};
      }
      break;
    }
    const Ini_Line parsed = INI_Classify_Line(*line);
    if (parsed.kind == Ini_Line_Kind::entry &&
        !visit(Entry{name, parsed.name, parsed.value, reader.line_number(), header.line})) {
      return false;
    }
  }
  return true;
}
