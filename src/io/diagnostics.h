// diagnostics.h - what a command tells the user about their files.
//
// Every command collects its messages in one Diagnostics sink and prints
// them through it, so that all three speak alike. A message has a place (a
// file, or the command's name, and a line when it has one), a severity, a
// kind and a text. The sink keeps the first kShownOfAKind messages of each
// kind (a file may hold the same mistake a million times) and counts the
// rest. Printed, in the form compilers use so that an editor can jump there:
//
//   FILE:LINE: warning: TEXT          messages with a line, in line order
//   FILE: error: TEXT                 (those without one first; each file's
//                                     together, files as they first came)
//   FILE: warning: and N more KIND not shown
//   FILE: 1 error, 2 warnings         the summary, once at the end
//
// One rule decides a run: any error fails it, and under --strict so does any
// warning; a note never does.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Severity { note, warning, error };

class Diagnostics {
 public:
  static constexpr std::size_t kShownOfAKind = 20;

  // Adds a message of kind at where (a file's name, or a command's) and line.
  void add(std::string_view where, std::optional<std::size_t> line, Severity severity,
           std::string_view kind, std::string text) {
    add_lazily(where, line, severity, kind, [&text] { return std::move(text); });
  }

  // The same for messages that may come millions of times: make() builds the
  // text only when it will be shown.
  template <class Make>
  void add_lazily(std::string_view where, std::optional<std::size_t> line, Severity severity,
                  std::string_view kind, Make make) {
    if (counted(where, severity, kind))
      pending_.push_back({std::string(where), line, severity, make()});
  }

  // Counts the messages of kind that came (came in all) beyond the
  // kShownOfAKind the caller added itself.
  void count_unshown(std::string_view kind, std::size_t came);

  // Moves every message of other, shown or counted, into this sink.
  void take(Diagnostics&& other);

  // Prints the messages added since the last print on standard error:
  // messages in line order, then one "and N more" line for each capped kind.
  void print();

  // From now on, each file's errors and warnings come before its notes: in
  // an import of many marks, what needs the author's eyes stands first.
  void put_warnings_first() { warnings_first_ = true; }

  // Prints the summary line for where, when anything was said at all.
  void print_summary(std::string_view where) const;

  // Prints "WHERE: error: N warnings and --strict: CONSEQUENCE".
  void print_strict_failure(std::string_view where, std::string_view consequence) const;

  // How many messages of a severity came, shown or not.
  std::size_t count(Severity severity) const { return totals_[static_cast<std::size_t>(severity)]; }

  // Whether the run fails: an error, or under strict a warning.
  bool fails(bool strict) const {
    return count(Severity::error) > 0 || (strict && count(Severity::warning) > 0);
  }

  // The lines print() would print, for tests and for callers that print elsewhere.
  std::vector<std::string> lines() const;

  struct Message {
    std::string where;
    std::optional<std::size_t> line;
    Severity severity;
    std::string text;
  };
  // The messages added since the last print and kept (the first of each
  // kind), for a caller that shows them elsewhere, in the order they came.
  const std::vector<Message>& pending() const { return pending_; }

 private:
  struct Kind {
    std::string where;  // of its first message, for the "and N more" line
    Severity severity;
    std::size_t count = 0;
  };

  // Counts a message; true when it is among the first of its kind and is kept.
  bool counted(std::string_view where, Severity severity, std::string_view kind);

  std::vector<Message> pending_;  // added, not yet printed
  bool warnings_first_ = false;
  std::map<std::string, Kind, std::less<>> kinds_;
  std::array<std::size_t, 3> totals_{};
};

// "N word" or "N words".
std::string Diagnostics_Count(std::size_t n, std::string_view word);
