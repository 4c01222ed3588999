/*
 * Gives tests scratch directories, whole-file reads and writes, a way to run a program and capture
 * its output, and conversions between marks and plain test records. The process runner exists
 * twice, for Windows and for POSIX, with the same course: make two pipes, start the child with its
 * ends of them, close the parent's copies, read both streams together, then collect the exit
 * status. Helpers that cannot set up what a test needs throw, while a program that cannot be
 * started shows up in Run_Result.
 */
#include "support.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <random>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
Temp_Dir::Temp_Dir() {
  std::mt19937_64 rng{std::random_device{}()};
  for (int tries = 0; tries < 100; ++tries) {
    path_ = std::filesystem::temp_directory_path() /
            ("qrlfs-test-" + std::to_string(rng() % 1000000000));
    // create_directory returns false when the directory already exists, so a name in use leads to
    // another try instead of a shared directory.
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("cannot make a temporary directory");
}
#else
Temp_Dir::Temp_Dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qrlfs-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in the buffer itself, so pattern must be writable and
  // holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

Temp_Dir::~Temp_Dir() {
  // A destructor must not throw, so a directory that cannot be removed is left behind silently.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps Windows from turning LF into CRLF, so a test gets exactly the bytes it
  // wrote.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Every LF gains a CR, even one that already has it: "a\r\n" would become "a\r\r\n", so the
    // text passed in should have bare LF ends.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

#ifdef _WIN32
namespace {

std::wstring wide(std::string_view text) {
  // UTF-16 never needs more units than UTF-8 needs bytes, so this is always large enough. The
  // extra unit gives empty text a buffer too; the conversion then returns 0 and the result is
  // empty.
  std::wstring out(text.size() + 1, L'\0');
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// One argument quoted as the C runtime splits a command line.
std::wstring quoted(const std::string& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : wide(argument)) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there each is doubled and one more escapes the
    // quote, so \" is written as \\\". Before any other character they go out unchanged.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes stand before the closing quote and are doubled, or the last would escape
  // it and join this argument to the next.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The environment block of this process with settings (NAME=VALUE) added.
std::wstring environment_with(const std::vector<std::string>& settings) {
  std::wstring block;
  const LPWCH own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    block.append(entry).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(own);
  for (const std::string& setting : settings) block.append(wide(setting)).push_back(L'\0');
  // Each entry ends with its own NUL; this additional one ends the block.
  return block + L'\0';
}

// The thread takes over the pipe handle and closes it at the end. It holds sink by reference, so
// the string must live until the thread is joined.
std::thread reader(HANDLE pipe, std::string& sink) {
  return std::thread([pipe, &sink] {
    std::array<char, 4096> buf{};
    DWORD got = 0;
    while (::ReadFile(pipe, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got > 0) {
      sink.append(buf.data(), got);
    }
    ::CloseHandle(pipe);
  });
}

}  // namespace

Run_Result run(const std::vector<std::string>& argv, const Run_Options& options) {
  // Makes the handles created with it inheritable, which the child needs for its standard streams.
  // The read ends are taken out again below, since they belong to the parent alone.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  if (!options.stdout_file.empty()) {
    ::CloseHandle(out_write);
    // Takes the place of the pipe's write end, which is already closed, so the reader of standard
    // output ends at once and result.out stays empty.
    out_write = ::CreateFileW(options.stdout_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring command_line;
  for (const std::string& argument : argv) command_line += quoted(argument) + L" ";
  std::wstring environment = environment_with(options.env);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(
      nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
      environment.data(), options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &process);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(input);
  // The parent's write ends are closed by now; while one stayed open, the readers would never see
  // the end of their pipes.
  Run_Result result;
  // Both readers start before the wait: a child that fills a pipe nobody empties would block and
  // never exit.
  std::thread out_thread = reader(out_read, result.out);
  std::thread err_thread = reader(err_read, result.err);
  // When the process did not start, status keeps its -1 and both readers find their pipes already
  // closed.
  if (started) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  out_thread.join();
  err_thread.join();
  return result;
}
#else
namespace {

// Reads both pipes to their end at once, so that neither can fill up and stall the child.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  std::array<char, 4096> buf{};
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A closed stream has its descriptor set to -1, which poll skips. A hang-up also sets
      // revents, so the read below still runs and gets the 0 that marks the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buf.data(), buf.size());
      if (got > 0) {
        sinks[i]->append(buf.data(), static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

Run_Result run(const std::vector<std::string>& argv, const Run_Options& options) {
  if (options.own_peak) {
    // The process id in the name keeps test programs running at the same time from sharing the
    // file.
    const std::filesystem::path peak =
        std::filesystem::temp_directory_path() / ("qrlfs-peak-" + std::to_string(::getpid()));
    std::vector<std::string> timed{"/usr/bin/time", "-q", "-f", "%M", "-o", peak.string()};
    timed.insert(timed.end(), argv.begin(), argv.end());
    Run_Options plain = options;
    // Without this the call below would wrap the command again, without end.
    plain.own_peak = false;
    Run_Result result = run(timed, plain);
    // The leading 0 lets an empty file read as 0, where stol would throw; "01234" still reads as
    // decimal 1234.
    result.max_rss_kb = std::stol("0" + read_file(peak));
    std::filesystem::remove(peak);
    return result;
  }
  std::array<int, 2> out_pipe{}, err_pipe{};
  if (::pipe(out_pipe.data()) != 0 || ::pipe(err_pipe.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.stdout_file.empty()) {
      ::dup2(out_pipe[1], 1);
    } else {
      // Opened before the change of directory below, so a relative stdout_file is resolved from
      // the test's directory, not from cwd.
      const int fd = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit skips the exit handlers and buffered output the child copied from the test, which
      // would otherwise run or appear twice. A failed exec gives the same status 127.
      if (fd < 0) ::_exit(127);
      ::dup2(fd, 1);
      ::close(fd);
    }
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(127);
    for (const std::string& setting : options.env) {
      // Only the first equals sign separates, so A=b=c sets A to b=c.
      const std::size_t eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    if (options.file_size_limit >= 0) {
      // Set in the child after the fork, so the test's own writes are not limited. By default,
      // writing past the limit ends the program with SIGXFSZ, which then shows in
      // Run_Result::signal.
      const auto limit = static_cast<rlim_t>(options.file_size_limit);
      const rlimit rl{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs the null to find the end of the list. It does not search PATH, so argv[0] must
    // be a path, such as on_path returns.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (options.close_stdout) {
    ::close(out_pipe[0]);
    // With the only read end closed, a write by the child fails with SIGPIPE or EPIPE. The
    // replacement gives drain a valid descriptor to poll and close.
    out_pipe[0] = ::open("/dev/null", O_RDONLY);  // reads end at once
  }
  Run_Result result;
  // Comes before wait4, because a child blocked on a full pipe would never exit.
  drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // Exactly one of the two fields tells how the child ended: an exit with 3 gives status 3 and
  // signal 0, a kill by signal 9 gives status -1 and signal 9.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

#endif

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string test_name(std::string_view what) {
  std::string name(what);
  for (char& c : name) {
    // The cast matters because isalnum is undefined for negative values, which bytes above 127 can
    // be. Different texts can end up alike: "a b" and "a-b" both give a_b.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::string exported(void (*write)(const Marks&, const Export_Options&, Export_Warnings&,
                                   Text_Sink&),
                     const Marks& marks, const Export_Options& options, Export_Warnings& warnings) {
  Text_Sink out;
  write(marks, options, warnings, out);
  // Copied into a string because the sink that holds the text ends with this function.
  return std::string(out.text());
}

Marks marks_of(const std::vector<Test_Mark>& marks) {
  Marks out;
  for (const Test_Mark& m : marks) out.push_back({m.X, m.Y}, {m.Name, m.Tel, m.Info});
  return out;
}

Test_Mark mark_at(const Marks& marks, std::size_t i) {
  const Mark_Text& text = marks.texts()[i];
  return {text.Name, text.Tel, text.Info, marks.coords()[i].X, marks.coords()[i].Y};
}

std::string on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  // An unset PATH counts as empty, which yields no directories and so an empty result.
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    // The first match in PATH order wins. Only the kind of file is checked, not whether it may be
    // executed.
    if (std::filesystem::is_regular_file(candidate)) return candidate.string();
  }
  return {};
}
