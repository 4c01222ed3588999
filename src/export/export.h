// export.h - the marks of a mark file as text, one writer a format.
//
// Each writer turns the marks loaded from a mark file (QRLFS_Load) into the
// whole text of its format. What a format cannot carry over is not dropped
// silently: the writer adds one warning line for it, and still writes a
// valid file of its format.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "io/diagnostics.h"
#include "markfile/qrlfs_file.h"

struct Export_Options {
  std::string map_name;  // the description's MAP_NAME (a mark file holds none)
  std::string source;    // the mark file's name, for the page's caption
};

// Where a writer says what it cannot carry over: one warning of the mark
// file for each thing lost, "mark N: ...", into the command's messages.
struct Export_Warnings {
  Diagnostics& messages;
  std::string where;  // the mark file's path

  void add(std::string_view kind, std::string text) {
    messages.add(where, std::nullopt, Severity::warning, kind, std::move(text));
  }
};

struct Export_Format {
  std::string_view name;   // as given to --format
  std::string_view brief;  // what it is, for --help and the manual page; may be empty
  std::string (*write)(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                       Export_Warnings& warnings);
};

// Every format, the listing first.
std::span<const Export_Format> Export_Formats();

// The format of that name; null when there is none.
const Export_Format* Export_Find_Format(std::string_view name);
