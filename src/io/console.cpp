#include "io/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/utf8.h"

namespace {

int stdout_error = 0;  // errno of the first failed write to standard output

void note_stdout(bool ok) {
  if (!ok && stdout_error == 0) stdout_error = errno != 0 ? errno : EIO;
}

constexpr std::size_t kShown = 60;  // bytes of a text shown in a message

}  // namespace

std::string Console_Escape(std::string_view text) {
  std::string out;
  // Cut before a character that would not fit whole, so a terminal shows no broken one.
  for (const char c : text.substr(0, Utf8_Fit(text, kShown))) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += "0123456789abcdef"[byte >> 4];
      out += "0123456789abcdef"[byte & 0xF];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return text.size() > kShown ? out + "..." : out;
}

std::string Console_Quote(std::string_view text) {
  const std::string escaped = Console_Escape(text);
  return text.size() > kShown ? "\"" + escaped.substr(0, escaped.size() - 3) + "\"..."
                              : "\"" + escaped + "\"";
}

void Console_Out(std::string_view text) {
  note_stdout(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

void Console_Out_Text(std::string_view text) {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (!terminal) return Console_Out(text);
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool line_end =
        byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if ((byte < 0x20 || byte == 0x7F) && byte != '\t' && !line_end) {
      shown += "\\x";
      shown += "0123456789abcdef"[byte >> 4];
      shown += "0123456789abcdef"[byte & 0xF];
    } else {
      shown += text[i];
    }
  }
  Console_Out(shown);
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
  // With standard output closed, /dev/null takes its place by itself.
  if (null < 0 || null == STDOUT_FILENO) return;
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
