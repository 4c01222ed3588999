#include "ini/ini_order.h"

Ini_Order_Walk::Step Ini_Order_Walk::ask(const Ini_Text& text, std::string_view section,
                                         std::size_t keep, Ini_Text::Place& header,
                                         std::vector<Ini_Entry>& entries, bool& complete) {
  if (!in_order_) return Step::unknown;
  const std::string_view bytes = text.bytes();
  // Sections that no name the loader asks for can start with are stepped over.
  for (;;) {
    if (cursor_.offset >= bytes.size()) return known_absent(section) ? Step::absent : Step::unknown;
    // A name starts so exactly when its line does after the '['.
    const std::string_view start = bytes.substr(cursor_.offset + 1);
    const auto starts = [&start](std::string_view prefix) {
      return !start.empty() && !prefix.empty() && start[0] == prefix[0] &&
             start.starts_with(prefix);
    };
    if (starts(scheme_.single) || starts(scheme_.numbered)) break;
    cursor_ = {text.next_header(cursor_.offset), 0};
  }
  // "[section]" names section exactly, as a name ends at its first ']';
  // any other line is read whole.
  const bool named = bytes.size() > cursor_.offset + section.size() + 1 &&
                     bytes.substr(cursor_.offset + 1, section.size()) == section &&
                     bytes[cursor_.offset + 1 + section.size()] == ']';
  if (!named && text.name_at(cursor_.offset) != section) return Step::unknown;
  if (section == scheme_.single) {
    passed_single_ = true;
  } else {
    passed_number_ = INI_Section_Number(section, scheme_.numbered);
  }
  if (cursor_.line == 0) cursor_ = text.place_of(cursor_.offset);
  header = cursor_;
  entries.clear();
  complete = text.walk_section(
      header,
      [&](const Ini_Entry& entry) {
        if (entries.size() == keep) return false;
        entries.push_back(entry);
        return true;
      },
      &cursor_);
  if (!complete) cursor_ = {text.next_header(header.offset), 0};
  // A section without entries answers nothing: the name index finds the first that has some.
  if (entries.empty()) return Step::unknown;
  ++found_;
  return Step::found;
}

bool Ini_Order_Walk::known_absent(std::string_view section) const {
  // Headers before the cursor have lower numbers than any after it; one that
  // starts with a numbered section's name has a number of its n or more.
  const auto n = INI_Section_Number(section, scheme_.numbered);
  return section == scheme_.single ? !passed_single_
                                   : n && (!passed_number_ || *n > *passed_number_);
}
