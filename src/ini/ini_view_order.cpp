// The walk of Ini_View through a map whose sections stand in order: each
// section the loader asks for is found where the last one ended.
#include "ini/ini_view_walk.h"

namespace {

// Whether a header named name keeps the order Ini_View::in_order_ describes,
// after headers that saw [MapInfo] (map_info) and marks up to last_mark.
bool keeps_order(std::string_view name, bool& map_info, std::optional<std::uint64_t>& last_mark) {
  if (name.starts_with("MapInfo")) {
    if (name.size() != 7 || map_info) return false;
    map_info = true;
    return true;
  }
  if (!name.starts_with("GeoMark")) return true;
  const auto n = INI_Mark_Number(name);
  if (!n || (last_mark && *n <= *last_mark)) return false;
  last_mark = n;
  return true;
}

}  // namespace

bool Ini_View::keeps_order(std::string_view name) {
  return ::keeps_order(name, order_map_info_, order_last_mark_);
}

bool Ini_View::ask_in_order(std::string_view section) {
  if (!in_order_) return false;
  // Sections that no name the loader asks for can start with are stepped over.
  for (;;) {
    if (cursor_.offset >= bytes_.size()) return known_absent(section);
    // A name starts so exactly when its line does after the '['.
    const std::string_view start = bytes_.substr(cursor_.offset + 1, 7);
    if (start == "MapInfo" || start == "GeoMark") break;
    cursor_ = {next_header(cursor_.offset), 0};
  }
  if (name_at(static_cast<std::uint32_t>(cursor_.offset)) != section) return false;
  if (section == "MapInfo") {
    passed_map_info_ = true;
  } else {
    passed_mark_ = INI_Mark_Number(section);
  }
  if (cursor_.line == 0) cursor_ = place_of(cursor_.offset);
  const Place header = cursor_;
  first_entries_.clear();
  first_entries_complete_ = walk_section(
      header,
      [this](const Entry& entry) {
        if (first_entries_.size() == kKeptEntries) return false;
        first_entries_.push_back(entry);
        return true;
      },
      &cursor_);
  if (!first_entries_complete_) cursor_ = {next_header(header.offset), 0};
  // A section without entries answers nothing: the name index finds the first that has some.
  if (first_entries_.empty()) return false;
  candidates_.assign(1, static_cast<std::uint32_t>(header.offset));
  all_candidates_ = false;
  asked_ = section;
  return true;
}

bool Ini_View::known_absent(std::string_view section) {
  // Headers before the cursor have lower numbers than any after it; one that
  // starts with [GeoMark<n>] has a number of n or more.
  const auto n = INI_Mark_Number(section);
  const bool none =
      section == "MapInfo" ? !passed_map_info_ : n && (!passed_mark_ || *n > *passed_mark_);
  if (!none) return false;
  candidates_.clear();
  first_entries_.clear();
  first_entries_complete_ = false;
  all_candidates_ = true;
  asked_ = section;
  return true;
}
