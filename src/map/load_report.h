// load_report.h - what the loader tells the user about their description.
//
// Private to the map unit. The loader hands over every answer it acts on;
// the report turns what is off into one line each, in the form compilers
// use, so that an editor can jump to the place:
//   FILE:LINE: warning: ...        FILE: error: ...        FILE:LINE: note: ...
// Lines are given in the order of the file, at most kShownOfAKind of one
// kind, then one line saying how many more there were. A clean description
// gets no line at all. Without a view (the stateless load) or without a
// place for the lines, the report says nothing. Nothing here changes what is
// loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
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

  // A coordinate the loader took: also says when it does not fit in 32 bits.
  void coordinate(const Answer& found, std::string_view section, std::string_view key);

  // A text the loader took into a field that holds limit bytes.
  void text(const Answer& found, std::string_view section, std::string_view key, std::size_t limit);

  // The marks end at mark index because its key gave no value; marks counts
  // the marks converted.
  void marks_end(std::size_t index, std::string_view section, std::string_view key,
                 const Answer& found, std::uint64_t marks);

  // The loader asked for marks up to index last and no further.
  void after_marks(std::size_t last);

  // The load is over: the messages that need the whole file, then all of
  // them in file order.
  void finish();

  static constexpr std::size_t kShownOfAKind = 20;

 private:
  struct Message {
    std::optional<std::size_t> line;
    Diagnostic::Kind kind;
    std::string category;  // messages of one category are capped together
    std::string text;
  };
  // A section that answered for another.
  struct Substitution {
    std::string asked;
    std::string answering;
    std::size_t answering_line;
    std::optional<std::size_t> own_line;  // where the asked section itself stands, if it does
  };

  void say(std::optional<std::size_t> line, Diagnostic::Kind kind, std::string_view category,
           const std::string& message);
  // The same, for messages that may come millions of times: make() builds the
  // text only while it will be shown.
  template <class Make>
  void say_lazily(std::optional<std::size_t> line, Diagnostic::Kind kind, std::string_view category,
                  Make make) {
    if (out_ == nullptr) return;
    auto& [first_kind, count] = said_.try_emplace(std::string(category), kind, 0).first->second;
    if (++count <= kShownOfAKind) messages_.push_back({line, kind, std::string(category), make()});
  }
  // Counts, beyond what say() was given, the messages of category that came
  // (came in all) and were not said.
  void count_unshown(std::string_view category, std::size_t came);
  void integer(const Answer& found, std::string_view section, std::string_view key);
  void report_substitutions();
  void report_file_pass();
  void repeated_keys(std::string_view section);
  void report_shared_marks();
  std::optional<std::string> not_a_description() const;

  Ini_View* view_ = nullptr;
  std::string file_;
  std::vector<Diagnostic>* out_ = nullptr;
  std::vector<Message> messages_;  // the first of each category
  std::map<std::string, std::pair<Diagnostic::Kind, std::size_t>> said_;  // category -> kind, count
  std::size_t last_header_ = 0;  // the header line of the last answer
  std::vector<std::size_t>
      substitute_headers_;  // header lines of sections that answered for others
  std::vector<Substitution> substitutions_;
  std::set<std::pair<std::string, std::size_t>> substituted_;  // (asked, answering header)
  std::set<std::pair<std::string, std::string>>
      inexact_;                      // (section, key) asked, not found exactly
  std::optional<std::size_t> last_;  // the last mark asked for
};
