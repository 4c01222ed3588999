#include "io/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int stdout_error = 0;  // errno of the first failed write to standard output

void note_stdout(bool ok) {
  if (!ok && stdout_error == 0) stdout_error = errno != 0 ? errno : EIO;
}

}  // namespace

void Console_Out(std::string_view text) {
  note_stdout(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

void Console_Error_Line(std::string_view text) {
  note_stdout(std::fflush(stdout) == 0);
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Console_Quiet() {
  note_stdout(std::fflush(stdout) == 0);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

int Console_Finish(std::string_view command, int status) {
  note_stdout(std::fflush(stdout) == 0 && std::ferror(stdout) == 0);
  if (stdout_error == 0) return status;
  Console_Error_Line(std::string(command) +
                     ": error: cannot write to standard output: " + std::strerror(stdout_error));
  return 1;
}
