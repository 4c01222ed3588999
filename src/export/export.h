// export.h - the marks of a mark file as text, one writer a format.
//
// Each writer turns the marks loaded from a mark file (Load_QRLFS) into the
// whole text of its format. What a format cannot carry over is not dropped
// silently: the writer adds one warning line for it, and still writes a
// valid file of its format.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markfile/qrlfs_file.h"

struct Export_Options {
  std::string map_name;  // the description's MAP_NAME (a mark file holds none)
  std::string source;    // the mark file's name, for the page's caption
};

// Lines "mark N: ..." for standard error, one for each thing lost.
using Export_Warnings = std::vector<std::string>;

struct Export_Format {
  std::string_view name;     // as given to --format
  std::string_view summary;  // one line for --help and the manual page
  std::string (*write)(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                       Export_Warnings& warnings);
};

// Every format, the listing first.
std::span<const Export_Format> Export_Formats();

// The format of that name; null when there is none.
const Export_Format* Find_Export_Format(std::string_view name);
