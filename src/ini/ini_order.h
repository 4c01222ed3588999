// ini_order.h - the walk through a file whose sections stand in order.
//
// Private to Ini_View (ini_view.h). When the headers stand in order
// (Ini_Headers::in_order), the loader asks for sections in file order, and
// each is found where the last one ended: a cursor steps from header to
// header, and no name index is needed. The walk also tells when a section
// cannot stand anywhere in the file, and when it cannot tell at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ini/ini_text.h"

class Ini_Order_Walk {
 public:
  // A walk over text from its first header line, for the sections of
  // scheme; in_order: whether the headers stand in order (else every
  // question gets Step::unknown).
  Ini_Order_Walk(bool in_order, std::size_t first_header, const Ini_Scheme& scheme)
      : in_order_(in_order), cursor_{first_header, 0}, scheme_(scheme) {}

  enum class Step {
    found,    // the section stands at header; entries holds its first entries
    absent,   // no header in the file starts with the section
    unknown,  // the order cannot tell: ask the name index
  };
  // Looks for the header named section at the cursor. Found, entries holds
  // the first up to keep of its entries, and complete tells whether that is all.
  Step ask(const Ini_Text& text, std::string_view section, std::size_t keep,
           Ini_Text::Place& header, std::vector<Ini_Entry>& entries, bool& complete);
  // How many headers were found so, each once (the cursor only moves on).
  std::size_t found() const { return found_; }

 private:
  // With the cursor past the last header: whether no header before it can start with section.
  bool known_absent(std::string_view section) const;

  bool in_order_;
  Ini_Text::Place cursor_;  // a header line: where the next section asked for should stand
  Ini_Scheme scheme_;
  // What the cursor went past: the single section, and the highest n of the numbered ones.
  bool passed_single_ = false;
  std::optional<std::uint64_t> passed_number_;
  std::size_t found_ = 0;
};
