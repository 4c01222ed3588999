#include "import/builder.h"

#include "import/placing.h"

Import_Builder::Import_Builder(std::string_view where, Diagnostics& sink,
                               const Placement* placement, std::optional<Picture_Size> picture,
                               std::size_t source_bytes)
    : messages_{where, sink}, placement_(placement), picture_(picture), imported_(source_bytes) {}

void Import_Builder::name_map(std::string_view name) {
  if (imported_.map_name.empty()) imported_.map_name = name;
}

void Import_Builder::add(std::size_t line, Mark_Coord at, const Mark_Text& texts, bool name_cut) {
  if (name_cut) imported_.cut_names.push_back(count());
  imported_.lines.push_back(line);
  imported_.marks.push_back(at, texts);
}

void Import_Builder::add(std::size_t line, Geo_Point at, const Mark_Text& texts, bool name_cut) {
  imported_.geo.push_back(at);
  Mark_Coord pixel{};
  if (placement_ != nullptr) {
    const std::size_t before = messages_.sink.count(Severity::error);
    pixel = Import_Place_Point(at, *placement_, line, messages_);
    placing_errors_ += messages_.sink.count(Severity::error) - before;
  }
  add(line, pixel, texts, name_cut);
}

Imported Import_Builder::finish() {
  Diagnostics& sink = messages_.sink;
  // A source refused says only why; the placement's own errors do not stop the checks.
  if (sink.count(Severity::error) > placing_errors_) return std::move(imported_);
  const std::string_view where = messages_.where;
  if (!imported_.geo.empty() && placement_ == nullptr) {
    sink.add(where, std::nullopt, Severity::error, "no placement",
             "the marks are given by latitude and longitude: name the map picture's control "
             "points with --control, or its world file with --world, to place them on it");
    return std::move(imported_);
  }
  if (imported_.geo.empty() && placement_ != nullptr) {
    sink.add(where, std::nullopt, Severity::warning, "no placement",
             "the marks are given as X and Y: --control or --world places nothing");
  }
  if (picture_ && !sink.fails(false)) {
    Import_Check_Picture(imported_, placement_, *picture_, where, sink);
  }
  Import_Check_Cut_Names(imported_, where, sink);
  return std::move(imported_);
}
