// ini_line.h - how a description is cut into lines and what each line is.
//
// Private to the INI access unit: every reader of a description goes through
// these two pieces, so the stateless lookups and the parsed view cannot
// disagree on what a line says. The rules are listed in io_ini.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "ini/io_ini.h"

// Reads a description line by line, from an open file or from memory.
class Ini_Line_Reader {
 public:
  // Reads from the file in chunks; a line's view is valid until the next call.
  explicit Ini_Line_Reader(std::FILE* file);
  // Reads the whole description held in text; a line's view points into text.
  explicit Ini_Line_Reader(std::string_view text);
  // Reads part of a description held in memory: part starts at a line
  // boundary, after line number `line`; no byte-order mark is looked for.
  Ini_Line_Reader(std::string_view part, std::size_t line);

  // The next line without its LF, cut to INI_LINE_MAX bytes; the rest of an
  // overlong line is skipped. nullopt at end of file or on a read error (the
  // stateless lookups, its only reader of files, answer "no value" either way).
  std::optional<std::string_view> next();

  // Number of the line last returned, counted from 1.
  std::size_t line_number() const { return line_number_; }

 private:
  void fill();
  std::string_view overlong(std::string_view rest);

  std::FILE* file_ = nullptr;
  static constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::unique_ptr<char[]> chunk_;             // when reading a file: the bytes of its last reads
  const char* data_;                          // the bytes between begin_ and end_ are unread
  std::array<char, INI_LINE_MAX> long_line_;  // written before it is read
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t line_number_ = 0;
  bool started_ = false;
  bool eof_ = false;
};

enum class Ini_Line_Kind { nothing, header, entry };

// What one line says: a header with its name, an entry with its key (name)
// and value, or nothing (empty line, comment, no '=').
struct Ini_Line {
  Ini_Line_Kind kind = Ini_Line_Kind::nothing;
  std::string_view name;
  std::string_view value;
};

Ini_Line INI_Classify_Line(std::string_view line);
