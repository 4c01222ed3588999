// csv.h - the marks as a spreadsheet (RFC 4180), which qrlfs-import reads back.
//
//   X,Y,Name,Tel,Info
//   <X>,<Y>,<Name>,<Tel>,<Info>     one row a mark, in index order
//
// CRLF line ends. A field is quoted when it holds a comma, a quote, CR or
// LF; quotes inside are doubled. The bytes are written as they stand.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/export.h"

void Export_Csv(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out);

// Appends one field as RFC 4180 writes it, quoted when it holds the
// delimiter, a quote or a line break.
void Export_Csv_Field(Text_Sink& out, std::string_view text, char delimiter = ',');
