// csv_rows.h - the rows of a small CSV file, each with its line.
//
// For the files that sit beside a spreadsheet rather than being one, such
// as a list of control points: read whole through the same CSV parser as
// the import, RFC 4180 quoting included, the delimiter being the one of
// comma, semicolon and tab that the first line uses most.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Calls visit(cells, line) for each row of text, line counted from 1 and
// first_line for the first; rows of nothing but empty cells are skipped.
// False, with why set, when the text cannot be read as CSV (a quote never
// closed); why then names the line.
bool Csv_Rows(std::string_view text, std::size_t first_line,
              const std::function<void(std::span<const std::string>, std::size_t)>& visit,
              std::string& why);

// The delimiter the header line uses most, comma on a tie; quoted parts do not count.
char Csv_Delimiter(std::string_view header);

struct csv_parser;

// Hands bytes to libcsv's parser as csv_parse does, with the callbacks and
// data it takes; true when it took them all. A cell costs time linear in
// its length, however it is cut into the calls.
bool Csv_Parse_Linear(csv_parser& parser, std::string_view bytes,
                      void (*cell)(void*, std::size_t, void*), void (*row)(int, void*), void* data);
