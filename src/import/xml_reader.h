// xml_reader.h - an XML file read as it comes, for the GPX and KML imports.
//
// Private to the import. Drives libexpat over the bytes and hands each
// element's start (its local name, without a namespace prefix, and its
// attributes) and end (with its text) to a handler, with the line it stands
// at. What a map file never needs is refused with an error at its line:
// entity declarations (which is how entity expansion attacks begin),
// nesting deeper than 64 elements. An element's text is kept to its first
// 64 KiB (a mark's longest field is 191 bytes), with the size of the whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/diagnostics.h"

// Bytes handed to libexpat at once: it copies each piece into a buffer of
// its own, which stays small, in pages already touched, when pieces are.
inline constexpr std::size_t XML_PIECE = 64 << 10;

class Xml_Handler {
 public:
  virtual ~Xml_Handler() = default;
  // attributes: name and value pairs, names without a prefix.
  virtual void start(std::string_view name,
                     const std::vector<std::pair<std::string_view, std::string_view>>& attributes,
                     std::size_t line) = 0;
  // text: the element's own text (CDATA included), its first bytes; size: the whole's.
  virtual void end(std::string_view name, std::string_view text, std::size_t size) = 0;
  // False once nothing more can be taken (the map is full).
  virtual bool going() const { return true; }
};

// Reads bytes as XML into handler; false, after an error at its line in
// messages (as of the file where), when the file is not well-formed or is refused.
bool Xml_Read(std::string_view bytes, std::string_view where, Xml_Handler& handler,
              Diagnostics& messages);
