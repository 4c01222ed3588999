// load_report.h - what the loader tells the user about their description.
//
// Private to the map unit. The loader hands over every answer it acts on;
// the report turns what is off into one message each (io/diagnostics.h),
// at the line it concerns, so that an editor can jump to the place. A clean
// description gets no message at all. Without a view (the stateless load)
// the report says nothing. Nothing here changes what is loaded.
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
#include "io/diagnostics.h"
#include "map/map.h"

class Load_Report {
 public:
  using Answer = std::optional<Ini_View::Entry>;

  // Says nothing.
  Load_Report() = default;
  // Reports on the description at path, as view reads it.
  Load_Report(Ini_View& view, const std::filesystem::path& path);

  // The file could not be opened or read: one error, and nothing more after it.
  void unreadable(int error);

  // The answer for the B or GeoMark switch, and the integer it gave.
  void switch_value(const Answer& found, std::string_view key, std::int32_t value);

  // A value the loader took (text or coordinate), from whichever section and
  // key answered; say_key: also say when another key answered.
  void value(const Answer& found, std::string_view section, std::string_view key,
             bool say_key = true);

  // A coordinate the loader took: also says when it does not fit in 32 bits.
  void coordinate(const Answer& found, std::string_view section, std::string_view key);

  // A text the loader took into a field that holds limit bytes.
  void text(const Answer& found, std::string_view section, std::string_view key, std::size_t limit);

  // The marks end in section because its key gave no value; marks counts
  // the marks converted.
  void marks_end(std::string_view section, std::string_view key, const Answer& found,
                 std::uint64_t marks);

  // The loader asked for marks up to index last and no further.
  void after_marks(std::size_t last);

  // The load of map is over: adds the messages that need the whole file and
  // the whole map, and hands all of them over.
  Diagnostics finish(const Map& map);

 private:
  // A section that answered for another.
  struct Substitution {
    std::string asked;
    std::string answering;
    std::size_t answering_line;
    std::optional<std::size_t> own_line;  // where the asked section itself stands, if it does
  };

  void say(std::optional<std::size_t> line, Severity severity, std::string_view kind,
           std::string text) {
    messages_.add(file_, line, severity, kind, std::move(text));
  }
  template <class Make>
  void say_lazily(std::optional<std::size_t> line, Severity severity, std::string_view kind,
                  Make make) {
    messages_.add_lazily(file_, line, severity, kind, make);
  }
  // Replaces everything said with one error, and stops the report.
  void stop_with(std::string error);
  void integer(const Answer& found, std::string_view section, std::string_view key);
  void repeated_keys(std::string_view section);
  void report_encoding();
  void report_substitutions();
  void report_repeated_sections();
  void report_near_miss_headers();
  void report_near_miss_keys();
  void report_shared_marks(const Map& map);
  void report_unread_slips();
  void leading_zeros(std::string_view name, std::size_t where);
  std::optional<std::string> unread_slip(const Ini_View::Line& line, std::string_view section,
                                         std::size_t& k);

  Ini_View* view_ = nullptr;  // null: say nothing
  std::string file_;
  Diagnostics messages_;
  std::size_t last_header_ = 0;  // the header line of the last answer
  std::vector<std::size_t>
      substitute_headers_;  // header lines of sections that answered for others
  std::vector<Substitution> substitutions_;
  std::set<std::pair<std::string, std::size_t>> substituted_;  // (asked, answering header)
  std::set<std::pair<std::string, std::string>>
      inexact_;                              // (section, key) asked, not found exactly
  std::optional<std::size_t> last_;          // the last mark asked for
  std::vector<std::size_t> answered_lines_;  // lines whose entries the loader took
  std::vector<std::size_t> said_lines_;      // lines the near-miss pass said of
  std::size_t end_key_ = 5;                  // the key that ended the marks, in kMarkKeys
  bool unread_sections_ = false;             // mark sections stand past the marks' end
};
