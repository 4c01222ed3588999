/*
 * Collects marks from one or more source files in turn, then checks them as a whole. Both forms of
 * add end in the pixel one, which stores a mark and its source side by side and remembers which
 * texts were empty or cut. Those memories are per file for empty texts and skipped marks, and turn
 * into notes when the next file starts or the import finishes. finish moves the result out, so it
 * is the last call.
 */
#include "import/builder.h"

#include <algorithm>

#include "import/placing.h"

Import_Builder::Import_Builder(std::string_view where, Diagnostics& sink,
                               const Placement* placement, std::optional<Picture_Size> picture,
                               std::size_t source_bytes)
    : messages_{where, sink}, placement_(placement), picture_(picture), imported_(source_bytes) {
  // The current file is the last entry of files; this first one keeps size() - 1 valid.
  imported_.files.emplace_back(where);
}

void Import_Builder::next_file(std::string_view where) {
  // Must come before where and the words for the marks change, as the notes are about the file
  // just read.
  say_empty_texts();
  messages_.where = where;
  imported_.files.emplace_back(where);
  one_ = "mark";
  many_ = "marks";
}

void Import_Builder::call_marks(std::string_view one, std::string_view many) {
  one_ = one;
  many_ = many;
}

void Import_Builder::say_empty_texts() {
  // What each text is to a reader, in the order of MARK_FIELDS.
  constexpr std::array<std::string_view, MARK_FIELDS.size()> kWhat{"name", "telephone",
                                                                   "information text"};
  for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
    std::vector<std::size_t>& lines = empty_lines_[k];
    if (lines.empty()) continue;
    const std::string lacks = "no " + std::string(kWhat[k]) + " (" +
                              std::string(MARK_FIELDS[k].name) +
                              "): written as one blank, as the device needs a text there";
    if (imported_.numbered) {
      for (const std::size_t line : lines) {
        messages_.sink.add(messages_.where, line, Severity::note, "empty texts", "has " + lacks);
      }
      lines.clear();
      continue;
    }
    std::string text = std::to_string(lines.size()) + " " +
                       (lines.size() == 1 ? one_ + " has " : many_ + " have ") + lacks;
    if (list_lines_) {
      text += "; line" + std::string(lines.size() == 1 ? " " : "s ");
      for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
      }
    }
    messages_.sink.add(messages_.where, std::nullopt, Severity::note, "empty texts",
                       std::move(text));
    lines.clear();
  }
  if (!skipped_lines_.empty()) {
    const std::size_t n = skipped_lines_.size();
    messages_.sink.add(messages_.where, skipped_lines_.front(), Severity::note, "unnamed",
                       std::to_string(n) + " " + (n == 1 ? one_ : many_) +
                           " without a name left out (--skip-unnamed), the first here");
    skipped_lines_.clear();
  }
}

void Import_Builder::name_map(std::string_view name) {
  // The first name that is not empty wins, and the file it came from is kept with it.
  if (!imported_.map_name.empty()) return;
  imported_.map_name = name;
  imported_.map_name_file = static_cast<std::uint32_t>(imported_.files.size() - 1);
}

void Import_Builder::add(std::size_t line, Mark_Coord at, const Mark_Text& texts,
                         const Import_Fitting& fitting) {
  if (skip_unnamed_ && fitting[0].empty) {
    skipped_lines_.push_back(line);
    return;
  }
  // Taken before the mark is pushed, so count() is the index it is about to get: 2 for the third
  // mark.
  if (fitting[0].cut) imported_.cut_names.push_back(count());
  for (std::size_t k = 0; k < fitting.size(); ++k) {
    if (fitting[k].empty) empty_lines_[k].push_back(line);
  }
  const auto file = static_cast<std::uint32_t>(imported_.files.size() - 1);
  imported_.sources.push_back({file, line, std::nullopt});
  imported_.marks.push_back(at, texts);
}

void Import_Builder::add(std::size_t line, Geo_Point at, const Mark_Text& texts,
                         const Import_Fitting& fitting) {
  // Tested before placing, so that a mark left out cannot raise a placing error.
  if (skip_unnamed_ && fitting[0].empty) {
    skipped_lines_.push_back(line);
    return;
  }
  Mark_Coord pixel{};
  // Without a placement the pixel stays at its zero default, and finish reports the error once for
  // the whole import.
  if (placement_ != nullptr) {
    const std::size_t before = messages_.sink.count(Severity::error);
    pixel = Import_Place_Point(at, *placement_, line, messages_);
    // Counted apart so that finish can tell a point that would not place from a source that could
    // not be read.
    placing_errors_ += messages_.sink.count(Severity::error) - before;
  }
  add(line, pixel, texts, fitting);
  // back() is this mark's source: the skip test above has already passed, so the call just made
  // did store it.
  imported_.sources.back().point = at;
}

Imported Import_Builder::finish() {
  say_empty_texts();
  Diagnostics& sink = messages_.sink;
  // A source refused says only why; the placement's own errors do not stop the checks.
  if (sink.count(Severity::error) > placing_errors_) return std::move(imported_);
  const auto& sources = imported_.sources;
  const auto geo = std::find_if(sources.begin(), sources.end(),
                                [](const Imported::Source& s) { return s.point.has_value(); });
  // One mark with a point is enough to need a placement, even among marks given by pixel.
  if (geo != sources.end() && placement_ == nullptr) {
    sink.add(imported_.files[geo->file], std::nullopt, Severity::error, "no placement",
             "the marks are given by latitude and longitude: name the map picture's control "
             "points with --control, or its world file with --world, to place them on it");
    return std::move(imported_);
  }
  if (geo == sources.end() && placement_ != nullptr) {
    sink.add(imported_.files.front(), std::nullopt, Severity::warning, "no placement",
             "the marks are given as X and Y: --control or --world places nothing");
  }
  if (picture_ && !sink.fails(false)) {
    Import_Check_Picture(imported_, placement_, *picture_, sink);
  }
  Import_Check_Cut_Names(imported_, sink);
  return std::move(imported_);
}
