// xml_mark_reader.h - what the GPX and KML readers share.
//
// Private to the import. Each reads its file's marks as they come from the
// XML reader (xml_reader.h) into the builder, its elements' roles told by
// its table of paths (xml_paths.h), and stops the reading once the builder
// is full.
#pragma once

#include <span>
#include <string>

#include "import/builder.h"
#include "import/mark_texts.h"
#include "import/xml_paths.h"
#include "import/xml_reader.h"

class Xml_Mark_Reader : public Xml_Handler {
 public:
  bool going() const final { return !full_; }
  bool wants_text() const final { return wants_text_; }

 protected:
  Xml_Mark_Reader(Import_Builder& into, std::span<const Xml_Role_Path> paths)
      : messages_(into.messages()), into_(into), paths_(paths) {}

  Import_Messages messages_;
  Import_Builder& into_;
  Xml_Paths paths_;
  std::string scratch_;  // for the texts the rules change (Import_Add_Geo_Mark)
  bool full_ = false;    // the builder took no more marks
  // Whether the element just started is one whose text a mark or the map takes.
  bool wants_text_ = false;
};
