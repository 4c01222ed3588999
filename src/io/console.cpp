#include "io/console.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/utf8.h"

namespace {

int stdout_error = 0;       // errno of the first failed write to standard output
int stdout_descriptor = 1;  // where the command's output file goes when it names standard output

void note_stdout(bool ok) {
  if (!ok && stdout_error == 0) stdout_error = errno != 0 ? errno : EIO;
}

}  // namespace

#ifdef _WIN32
namespace {

UINT original_output_code_page = 0;

void restore_code_page() {
  if (original_output_code_page != 0) ::SetConsoleOutputCP(original_output_code_page);
}

BOOL WINAPI restore_on_break(DWORD) {
  restore_code_page();
  return FALSE;  // the next handler goes on
}

// The arguments as the system has them (UTF-16), in UTF-8.
std::vector<std::string> utf8_arguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(std::max(size, 1)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
    argument.pop_back();  // the terminating NUL
    arguments.push_back(std::move(argument));
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

void Console_Start(int& argc, char**& argv) {
  // Bytes pass unchanged: no LF becomes CR LF, no ^Z ends standard input.
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  original_output_code_page = ::GetConsoleOutputCP();
  if (original_output_code_page != 0 && ::SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(restore_code_page);
    ::SetConsoleCtrlHandler(restore_on_break, TRUE);
  }
  static std::vector<std::string> arguments = utf8_arguments();
  static std::vector<char*> pointers;
  if (arguments.empty()) return;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
}
#else
void Console_Start(int&, char**&) {}
#endif

std::string Console_Escape(std::string_view text, std::size_t shown) {
  std::string out;
  // Cut before a character that would not fit whole, so a terminal shows no broken one.
  for (const char c : text.substr(0, Utf8_Fit(text, shown))) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (code < 0x20 || code == 0x7F) {
      out += "\\x";
      out += "0123456789abcdef"[code >> 4];
      out += "0123456789abcdef"[code & 0xF];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return text.size() > shown ? out + "..." : out;
}

std::string Console_Quote(std::string_view text, std::size_t shown) {
  const std::string escaped = Console_Escape(text, shown);
  return text.size() > shown ? "\"" + escaped.substr(0, escaped.size() - 3) + "\"..."
                             : "\"" + escaped + "\"";
}

void Console_Out(std::string_view text) {
  note_stdout(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

void Console_Out_Text(std::string_view piece, bool more) {
  static const bool terminal = ::isatty(1) != 0;
  if (!terminal) return Console_Out(piece);
  // A CR that ended the last piece, which only the next one tells from a line end.
  static bool held_cr = false;
  std::string text = held_cr ? "\r" : "";
  text += piece;
  held_cr = more && !text.empty() && text.back() == '\r';
  if (held_cr) text.pop_back();
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    const bool line_end =
        code == '\n' || (code == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if ((code < 0x20 || code == 0x7F) && code != '\t' && !line_end) {
      shown += "\\x";
      shown += "0123456789abcdef"[code >> 4];
      shown += "0123456789abcdef"[code & 0xF];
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
#ifdef _WIN32
  const int null = ::_open("NUL", _O_WRONLY | _O_BINARY);
#else
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
  // With standard output closed, the null device takes its place by itself.
  if (null < 0 || null == 1) return;
  ::dup2(null, 1);
  ::close(null);
}

bool Console_Take_Stdout() {
  note_stdout(std::fflush(stdout) == 0);
#ifdef _WIN32
  const int kept = ::_dup(1);
#else
  const int kept = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
#endif
  if (kept < 0) return false;
  stdout_descriptor = kept;
  Console_Quiet();
  return true;
}

int Console_Stdout_Descriptor() {
  return stdout_descriptor;
}

int Console_Finish(std::string_view command, int status) {
  note_stdout(std::fflush(stdout) == 0 && std::ferror(stdout) == 0);
  // A reader that went away (`| head -1`) wanted no more: that is no failure of ours.
  if (stdout_error == 0 || stdout_error == EPIPE) return status;
  Console_Error_Line(std::string(command) +
                     ": error: cannot write to standard output: " + std::strerror(stdout_error));
  return 1;
}
