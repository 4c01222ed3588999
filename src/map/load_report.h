// load_report.h - what the loader tells the user about their description.
//
// Private to the map unit. The loader hands over every answer it acts on;
// the report turns what is off into one line each, in the form compilers
// use, so that an editor can jump to the place:
//   FILE:LINE: warning: ...        FILE: error: ...
// A clean description gets no line at all. Without a view (the stateless
// load) or without a place for the lines, the report says nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_view.h"
#include "map/map.h"

class Load_Report {
 public:
  using Answer = std::optional<Ini_View::Entry>;

  // Says nothing.
  Load_Report() = default;
  // Reports on the description at path, as view reads it, into out.
  Load_Report(Ini_View& view, const std::filesystem::path& path, std::vector<Diagnostic>& out);

  // The file could not be opened or read: one error, and nothing more after it.
  void unreadable(int error);

  // The answer for the B or GeoMark switch, and the integer it gave.
  void switch_value(const Answer& found, std::string_view key, std::int32_t value);

  // A value the loader took (text or coordinate), from whichever section and key answered.
  void value(const Answer& found, std::string_view section, std::string_view key);

  // A text the loader took into a field that holds limit bytes.
  void text(const Answer& found, std::string_view section, std::string_view key, std::size_t limit);

  // The marks end at mark index because its key gave no value; marks counts
  // the marks converted.
  void marks_end(std::size_t index, std::string_view section, std::string_view key,
                 const Answer& found, std::uint64_t marks);

  // The loader asked for marks up to index last and no further.
  void after_marks(std::size_t last);

 private:
  void say(std::optional<std::size_t> line, Diagnostic::Kind kind, const std::string& message);

  Ini_View* view_ = nullptr;
  std::string file_;
  std::vector<Diagnostic>* out_ = nullptr;
  std::vector<std::size_t> answering_headers_;  // header lines of sections that answered
  std::set<std::pair<std::string, std::size_t>> substitutions_;  // (asked, answering header)
};
