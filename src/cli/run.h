// run.h - one run of a command: its options, its messages and how it ends,
// so that a command reads as its steps and prints in one place.
//
// A run is made from the parsed command line and lives until the command
// returns. Its steps add messages to messages(); a step that cannot go on
// returns the run's end (finish, usage) as the command's exit status.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.h"
#include "io/diagnostics.h"
#include "io/replace_file.h"

class Cli_Run {
 public:
  Cli_Run(const Command& command, Parsed_Options options)
      : command_(command), options_(std::move(options)) {}
  Cli_Run(const Cli_Run&) = delete;
  Cli_Run& operator=(const Cli_Run&) = delete;

  const Command& command() const { return command_; }
  const Parsed_Options& options() const { return options_; }
  Diagnostics& messages() { return messages_; }

  // The file the run is about: the summary line counts its messages under its name.
  void about(std::string path) { about_ = std::move(path); }
  // Starts the part of a run about the next of its files (a description of
  // --each), whose messages and summary line are its own.
  void next_file(std::string path) {
    messages_ = Diagnostics();
    summarised_ = false;
    about(std::move(path));
  }

  // A mistake of the command line (exit status 2), said with the usage hint.
  int usage(std::string_view text) const;
  // A write to where that failed, as an error: "cannot write ...: strerror".
  void write_failed(std::string_view where, const Replace_Failure& failure);
  // Whether the run fails: an error, or under --strict a warning.
  bool fails() const { return messages_.fails(options_.strict); }
  // Whether any error came, whatever --strict says.
  bool failed() const { return messages_.fails(false); }

  // Prints the messages not printed yet, now, for a step's output to follow them.
  void print() { messages_.print(); }
  // The same, and then the summary line of the file the run is about, which
  // a run says once.
  void summarise();
  // Ends the run with status: the messages not printed yet, the summary
  // line when asked, and then the command's own last word on standard
  // output's fate (Console_Finish).
  int finish(int status, bool summary = false);
  // Ends a run (or a file of one) that --strict fails: the messages, the
  // summary line, the line that says what --strict kept from happening;
  // status 1. last_word: Console_Finish's, which a file of several leaves to the run.
  int strict_failure(std::string_view consequence, bool last_word = true);

 private:
  const Command& command_;
  Parsed_Options options_;
  Diagnostics messages_;
  std::string about_;
  bool summarised_ = false;
};
