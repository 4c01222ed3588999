// csv_rows.h - CSV text read as libcsv reads it, each cell with its line.
//
// One reader serves the import of a spreadsheet and the small files that
// sit beside one (a list of control points): RFC 4180 quoting, nothing
// trimmed, empty lines skipped, the delimiter being the one of comma,
// semicolon and tab that the first line uses most. Nearly every line a
// spreadsheet writes is plain (Csv_Plain_Line) and is split without the
// parser's byte-by-byte state machine; every other line goes to libcsv.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

// What a Csv_Reader hands its cells to.
class Csv_Visitor {
 public:
  // A cell's text, and the line it starts on (counted from 1).
  virtual void cell(std::string_view text, std::size_t line) = 0;
  // The end of the row of the cells since the last.
  virtual void row_end() = 0;
  // True once nothing further can matter: the reader reads no more.
  virtual bool done() const { return false; }

 protected:
  ~Csv_Visitor() = default;
};

// Why CSV text could not be read to its end, and at which line.
struct Csv_Failure {
  enum class Kind {
    memory,          // no memory for the parser
    unreadable,      // the parser refused a byte: why holds its words
    unclosed_quote,  // a quote opens a cell at line and is never closed
  };
  Kind kind;
  std::size_t line;
  std::string why;
};

// Reads CSV text fed in pieces (so that text converted from another
// character set need never be held whole), giving each cell and each
// row's end to the visitor as they come.
class Csv_Reader {
 public:
  explicit Csv_Reader(Csv_Visitor& visitor);
  ~Csv_Reader();
  Csv_Reader(const Csv_Reader&) = delete;
  Csv_Reader& operator=(const Csv_Reader&) = delete;

  // Reads the next piece; the first line that holds a comma, a semicolon or
  // a tab (among the first ten; a sheet's title rows may hold none) chooses
  // the delimiter, the text before it held until then. False once the text
  // cannot be read further or the visitor is done.
  bool feed(std::string_view text);
  // After the last piece: gives the last row, or says why the text could not be read.
  std::optional<Csv_Failure> finish();

  struct State;  // csv_rows.cpp

 private:
  // Chooses the delimiter from line.
  void start(std::string_view line);
  std::unique_ptr<State> state_;
};

// The cells of line (which ends in LF) as libcsv gives them when no row is
// open, when the line is plain: no CR but one before the LF, and each cell
// either without quotes or quoted whole with no quote inside ("a, b").
// False for any other line, and for one of more than 256 cells. An empty
// line is plain and has no cells (libcsv skips it). cells is cleared first.
bool Csv_Plain_Line(std::string_view line, char delimiter, std::vector<std::string_view>& cells);

// Calls visit(cells, line) for each row of text, line counted from 1 and
// first_line for the first; rows of nothing but empty cells are skipped.
// False, with why set, when the text cannot be read as CSV (a quote never
// closed); why then names the line.
bool Csv_Rows(std::string_view text, std::size_t first_line,
              const std::function<void(std::span<const std::string>, std::size_t)>& visit,
              std::string& why);

// The delimiter the header line uses most, comma on a tie; quoted parts do not count.
char Csv_Delimiter(std::string_view header);

// The line of text that chooses the delimiter (Csv_Delimiter): the first of
// its first ten lines that holds a comma, a semicolon or a tab (a sheet's
// title rows above its header may hold none), else its first; nullopt
// while text, not whole, may not hold that line yet.
std::optional<std::string_view> Csv_Delimiter_Line(std::string_view text, bool whole);

// Hands bytes to libcsv's parser as csv_parse does, with the callbacks and
// data it takes; true when it took them all. A cell costs time linear in
// its length, however it is cut into the calls.
bool Csv_Parse_Linear(csv_parser& parser, std::string_view bytes,
                      void (*cell)(void*, std::size_t, void*), void (*row)(int, void*), void* data);
