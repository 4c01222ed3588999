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

int Cli_Run::finish(int status, bool summary) {
  messages_.print();
  if (summary) messages_.print_summary(about_);
  return Console_Finish(command_.name, status);
}

int Cli_Run::strict_failure(std::string_view consequence) {
  messages_.print();
  messages_.print_summary(about_);
  messages_.print_strict_failure(about_, consequence);
  return Console_Finish(command_.name, 1);
}
