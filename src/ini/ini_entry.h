// ini_entry.h - what the lines of a description give, with where they stand.
#pragma once

#include <cstddef>
#include <string_view>

// One entry, with where it stands (for messages).
struct Ini_Entry {
  std::string_view section;  // the header it stands under
  std::string_view key;
  std::string_view value;
  std::size_t line;         // counted from 1
  std::size_t header_line;  // the line of its header
};

// A section header and its line.
struct Ini_Header {
  std::string_view name;
  std::size_t line;
};

// One header or entry line, for a pass over the whole file.
struct Ini_Text_Line {
  bool header;  // a header (name), or an entry (name = key, value)
  std::string_view name;
  std::string_view value;
  std::size_t number;      // counted from 1
  bool no_equals = false;  // neither: a line of text without '=' (name = the line)
};
