// xml_reader.h - an XML file read as it comes, for the GPX, KML and workbook imports.
//
// Private to the import. Drives libexpat over the bytes, whole or in pieces
// as they are inflated from an archive, and hands each element's start (its
// local name, without a namespace prefix, its attributes and where it
// stands) and end (with its text) to a handler. What a map file never needs
// is refused with an error at its line: entity declarations (which is how
// entity expansion attacks begin), nesting deeper than 64 elements. An
// element's text is kept to its first 64 KiB (a mark's longest field is 191
// bytes), with the size of the whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/diagnostics.h"

// Bytes handed to libexpat at once: it copies each piece into a buffer of
// its own, which stays small, in pages already touched, when pieces are.
inline constexpr std::size_t XML_PIECE = 64 << 10;

struct XML_ParserStruct;

// Where the element just started stands, asked only by a handler that
// needs it (most elements need no line), and only within its start().
class Xml_Where {
 public:
  explicit Xml_Where(XML_ParserStruct* parser) : parser_(parser) {}
  // The line its start tag stands at, from 1.
  std::size_t line() const;

 private:
  XML_ParserStruct* parser_;
};

// An element's attributes: name and value pairs, names without a prefix.
using Xml_Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

class Xml_Handler {
 public:
  virtual ~Xml_Handler() = default;
  virtual void start(std::string_view name, const Xml_Attributes& attributes,
                     const Xml_Where& where) = 0;
  // text: the element's own text (CDATA included), its first bytes; size: the whole's.
  virtual void end(std::string_view name, std::string_view text, std::size_t size) = 0;
  // Each piece of text as it comes, in the file's order among the elements
  // (a cell's text with styled runs inside it); most handlers need only end().
  virtual void text(std::string_view) {}
  // Whether the element just started keeps its text (asked after start());
  // when not, its end() gets none and its text is not kept at all.
  virtual bool wants_text() const { return true; }
  // False once nothing more can be taken (the map is full).
  virtual bool going() const { return true; }
};

// Reads XML fed in pieces into handler, its errors at their lines in
// messages as of the file where (which outlives the reader).
class Xml_Reader {
 public:
  Xml_Reader(std::string_view where, Xml_Handler& handler, Diagnostics& messages);
  ~Xml_Reader();
  Xml_Reader(const Xml_Reader&) = delete;
  Xml_Reader& operator=(const Xml_Reader&) = delete;

  // Reads the next piece, last being the file's end. False, after an error,
  // when the file is not well-formed or is refused, and once the handler is
  // done (no error then); nothing more is read after that.
  bool feed(std::string_view piece, bool last);
  // True when the file was read to its end, or the handler stopped it.
  bool read() const { return state_ == State::read; }

  struct Walk;  // xml_reader.cpp

 private:
  enum class State { reading, read, failed };
  std::unique_ptr<Walk> walk_;
  State state_ = State::reading;
};

// Reads bytes, a whole file, as XML into handler; false, after an error at
// its line in messages (as of the file where), when the file is not
// well-formed or is refused.
bool Xml_Read(std::string_view bytes, std::string_view where, Xml_Handler& handler,
              Diagnostics& messages);
