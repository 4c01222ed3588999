/*
 * Reports a command's errors and ends its run: write failures gather in messages_, which the
 * closing methods print before the exit status goes to Console_Finish.
 */
#include "cli/run.h"

#include <cstring>

#include "cli/common.h"
#include "io/console.h"

int Cli_Run::usage(std::string_view text) const {
  return Cli_Usage_Error(command_, text);
}

void Cli_Run::write_failed(std::string_view where, const Replace_Failure& failure) {
  messages_.add(where, std::nullopt, Severity::error, "write",
                failure.what + ": " + std::strerror(failure.error));
}

void Cli_Run::summarise() {
  messages_.print();
  // Printed once a run, even when summarise() was called before finish() or strict_failure().
  if (!summarised_) messages_.print_summary(about_);
  summarised_ = true;
}

int Cli_Run::finish(int status, bool summary) {
  if (summary) summarise();
  // When no summary is asked for, this call alone brings out messages still held.
  messages_.print();
  return Console_Finish(command_.name, status);
}

int Cli_Run::strict_failure(std::string_view consequence, bool last_word) {
  summarise();
  messages_.print_strict_failure(about_, consequence);
  // Without last_word the caller gets a plain 1, and Console_Finish is left to it.
  return last_word ? Console_Finish(command_.name, 1) : 1;
}
