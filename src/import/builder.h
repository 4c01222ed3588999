// builder.h - the one place an import's marks are made, whatever their source.
//
// Every reader (CSV, GeoJSON, GPX, KML) hands each mark here as its source
// gives it: its line, a pixel or a point of latitude and longitude, and its
// texts fitted as a description holds them (mark_texts.h). A point is put
// on the picture as it comes, so that no mark is kept half made. Several
// files are read into one builder in turn (next_file), each mark's
// messages at its own file. At the end the marks are checked against the
// picture, and for names their cut made alike (placing.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/imported.h"
#include "import/mark_texts.h"
#include "import/text_choice.h"
#include "io/diagnostics.h"
#include "place/picture.h"
#include "place/place.h"

// What fitting each text of a mark changed, in the order of MARK_FIELDS.
using Import_Fitting = std::array<Import_Fitted, MARK_FIELDS.size()>;

class Import_Builder {
 public:
  // Marks of the file named where, its messages into sink; placement:
  // where its points land (null when none was given), picture: the map
  // picture's size, when it was given; source_bytes: the size of all the
  // files, which sets the kind of pages for the marks (see Imported).
  Import_Builder(std::string_view where, Diagnostics& sink, const Placement* placement,
                 std::optional<Picture_Size> picture, std::size_t source_bytes);

  // The marks that follow come from the file named where (which outlives
  // the builder's use of it, as the first one's does).
  void next_file(std::string_view where);

  const Import_Messages& messages() const { return messages_; }
  std::size_t count() const { return imported_.marks.count(); }
  bool full() const { return count() == MAX_GEOMARK; }
  // The source's own name for the map, once: a later one is another part's.
  void name_map(std::string_view name);
  const std::string& map_name() const { return imported_.map_name; }

  // What the file's marks are in messages: "row" and "rows", "waypoint"
  // and "waypoints", as its reader calls them.
  void call_marks(std::string_view one, std::string_view many);
  // Whether the note on the marks without a text lists their lines.
  void list_lines(bool each) { list_lines_ = each; }
  // Marks are numbered from 0 rather than found at lines (the workbench's,
  // whose "line" is a mark's number plus one): each note on a missing text
  // stands at its mark, and a mark is named by its number.
  void number_marks() { imported_.numbered = true; }
  // The fields the author chose for the texts (--name, --tel, --info), which every reader asks.
  void choose_texts(Import_Text_Choice choice) { text_choice_ = std::move(choice); }
  const Import_Text_Choice& text_choice() const { return text_choice_; }
  // Whether a route's points and a line's vertices become marks (--routes),
  // and a line's or a shape's centre one mark (--centres).
  struct Shapes {
    bool routes = false, centres = false;
  };
  void take_shapes(Shapes shapes) { shapes_ = shapes; }
  Shapes shapes() const { return shapes_; }
  // Whether marks without a name are left out (a bench, a toilet among a
  // town's points), with a note that counts them.
  void skip_unnamed(bool skip) { skip_unnamed_ = skip; }

  // Adds a mark at a pixel, or at a point placed at once (an error at line
  // for a point beyond what a map picture shows or a pixel can hold), with
  // what fitting its texts changed. Not for a full map.
  void add(std::size_t line, Mark_Coord at, const Mark_Text& texts, const Import_Fitting& fitting);
  void add(std::size_t line, Geo_Point at, const Mark_Text& texts, const Import_Fitting& fitting);

  // The marks, checked: when the source was read without error, an error
  // for points without a placement, a warning for a placement of pixels,
  // the marks outside the picture and the names cut alike.
  Imported finish();

 private:
  // One note of each file for each text its marks lack, all of them at once:
  // "30 waypoints have no telephone: written as one blank, ...".
  void say_empty_texts();

  std::string one_ = "mark", many_ = "marks";
  Import_Text_Choice text_choice_;
  Shapes shapes_;
  bool list_lines_ = false;
  bool skip_unnamed_ = false;
  std::vector<std::size_t> skipped_lines_;  // this file's marks left out without a name
  std::array<std::vector<std::size_t>, MARK_FIELDS.size()> empty_lines_;  // this file's
  Import_Messages messages_;
  const Placement* placement_;
  std::optional<Picture_Size> picture_;
  Imported imported_;
  std::size_t placing_errors_ = 0;  // errors of placing points, apart from the source's
};
