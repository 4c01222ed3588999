// export.h - the marks of a mark file as text, one writer a format.
//
// Each writer turns the marks loaded from a mark file (QRLFS_Load) into the
// whole text of its format. What a format cannot carry over is not dropped
// silently: the writer adds one warning line for it, and still writes a
// valid file of its format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/diagnostics.h"
#include "io/text_sink.h"
#include "markfile/qrlfs_file.h"
#include "place/place.h"

// A map picture drawn under the marks of the html page.
struct Export_Picture {
  std::string bytes;      // the PNG or JPEG file, as it is
  std::string mime_type;  // "image/png" or "image/jpeg"
  double x = 0, y = 0;    // the map point of the picture's top-left corner
  double scale = 1;       // map units a picture pixel
};

// What changed since an older version of the marks, drawn on the html page.
struct Export_Changes {
  struct Moved {
    std::uint32_t index;
    std::int32_t old_x, old_y;
  };
  struct Removed {
    std::uint32_t old_index;
    std::int32_t x, y;
    std::string name;
  };
  // A mark whose texts changed: each text's older value, in MARK_FIELDS' order, where it differs.
  struct Changed {
    std::uint32_t index;
    std::array<std::optional<std::string>, 3> was;
  };
  std::string old_source;            // the older file's name
  std::vector<std::uint32_t> added;  // indexes into the marks
  std::vector<Changed> changed;
  std::vector<Moved> moved;  // a changed mark may have moved too
  std::vector<Removed> removed;
};

// The map picture's control points, for the html page to draw: each one's
// pixel, where the fit puts it, and what the fit said of it.
struct Export_Control_Point {
  double x, y, fitted_x, fitted_y, residual;
  std::optional<double> left_out;
  std::size_t line;
  bool off;
};
struct Export_Control {
  std::string source;  // the control file's name
  std::vector<Export_Control_Point> points;
};

struct Export_Options {
  std::string map_name;  // the description's MAP_NAME (a mark file holds none)
  std::string source;    // the mark file's name, for the page's caption
  std::optional<Export_Picture> background = std::nullopt;  // html only
  // Where the map picture lies on the earth: the formats on the earth only, which need it.
  std::optional<Placement> placement = std::nullopt;
  // csv only: the delimiter (',', ';' or a tab), and a UTF-8 byte-order mark
  // first, which a spreadsheet in a semicolon language needs to open it right.
  char delimiter = ',';
  bool bom = false;
  std::optional<Export_Changes> changes = std::nullopt;  // html only
  std::optional<Export_Control> control = std::nullopt;  // html only
};

// The picture's MIME type when bytes start as a PNG or a JPEG file does; nullopt otherwise.
std::optional<std::string> Export_Picture_Type(std::string_view bytes);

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
  // Appends the marks in this format to out.
  void (*write)(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out);
  bool on_the_earth = false;  // writes latitude and longitude: needs the placement
};

// Every format, the listing first.
std::span<const Export_Format> Export_Formats();

// The format of that name; null when there is none.
const Export_Format* Export_Find_Format(std::string_view name);
