// qrlfs-edit: the map's workbench in the browser (edit/server.h).
#include <charconv>
#include <thread>

#include "cli/common.h"
#include "cli/run.h"
#include "edit/server.h"
#include "edit/workbench.h"
#include "io/console.h"
#include "io/file.h"

// The system's headers last: windows.h defines words (near, far) that name options.
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifndef _WIN32
extern char** environ;
#endif

namespace {

// Opens url in the desktop's browser; a desktop without one is no failure,
// as the first line tells the way.
void open_browser(const std::string& url) {
#ifdef _WIN32
  ::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) ==
      0) {
    // xdg-open hands the page on and returns: it is waited for, so that no zombie stays.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
  }
#endif
}

#ifdef _WIN32
Edit_Server* serving = nullptr;

BOOL WINAPI stop_on_break(DWORD) {
  if (serving != nullptr) serving->stop();
  return TRUE;
}
#endif

// Serves until Ctrl+C, a TERM or HUP, or the page's quit.
void serve_until_stopped(Edit_Server& server) {
#ifdef _WIN32
  serving = &server;
  ::SetConsoleCtrlHandler(stop_on_break, TRUE);
  server.serve();
  serving = nullptr;
#else
  // The signals wait for a thread of their own, which stops the server; the
  // page's quit ends the wait with SIGUSR1.
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread waiter([&server, set] {
    int signal = 0;
    sigwait(&set, &signal);
    server.stop();
  });
  server.serve();
  ::kill(::getpid(), SIGUSR1);
  waiter.join();
#endif
}

int edit(int argc, char** argv) {
  Parsed_Options parsed;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_EDIT_COMMAND, argc, argv, parsed)) {
    return *done;
  }
  Cli_Run run(QRLFS_EDIT_COMMAND, std::move(parsed));
  const Parsed_Options& options = run.options();
  int port = 0;
  if (options.port) {
    const std::string& given = *options.port;
    const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), port);
    if (error != std::errc() || end != given.data() + given.size() || port < 1 || port > 65535) {
      return run.usage("--port takes a port from 1 to 65535, not '" + given + "'");
    }
  }
  const std::string description = options.operands.front();
  Cli_Ignore_Extra_Operands(QRLFS_EDIT_COMMAND, options, "one description a run", run.messages());
  const std::filesystem::path control =
      options.control ? File_Path(*options.control) : Edit_Control_File_Of(File_Path(description));
  // What a save writes (the first three) against every file named after it: no input is ever
  // an output, and no output another.
  const std::vector<Cli_Input> named{{description, "the description"},
                                     {File_Name(control), "the control file"},
                                     {options.output.value_or(""), "the mark file"},
                                     {options.picture.value_or(""), "the map picture"}};
  for (std::size_t k = 0; k < 3; ++k) {
    if (named[k].path.empty()) continue;
    const std::vector<Cli_Input> after(named.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                       named.end());
    if (Cli_Output_Is_Input(QRLFS_EDIT_COMMAND, after, named[k].path)) return 2;
  }
  run.about(description);
  Edit_Files files{File_Path(description), std::nullopt, control};
  if (options.output) files.mark_file = File_Path(*options.output);
  std::optional<Cli_Picture> picture;
  if (options.picture) {
    picture = Cli_Read_Map_Picture(*options.picture, run.messages());
    if (!picture) return run.finish(1, true);
  }
  Workbench bench(files, picture ? std::optional(picture->size) : std::nullopt);
  if (!bench.load(run.messages())) return run.finish(1, true);
  run.print();
  Edit_Server_Options server_options{port, Edit_New_Token(), std::nullopt};
  if (picture) server_options.picture = Edit_Picture{std::move(picture->bytes), picture->type};
  Edit_Server server(bench, server_options);
  if (!server.bind()) {
    run.messages().add(QRLFS_EDIT_COMMAND.name, std::nullopt, Severity::error, "port",
                       port != 0 ? "cannot listen on port " + std::to_string(port) +
                                       " of 127.0.0.1: is another program there?"
                                 : "cannot listen on any port of 127.0.0.1");
    return run.finish(1);
  }
  const std::string url =
      "http://127.0.0.1:" + std::to_string(server.port()) + "/#" + server_options.token;
  Console_Out("Open " + url + "\n");
  std::fflush(stdout);
  if (!options.no_open) open_browser(url);
  serve_until_stopped(server);
  if (bench.dirty()) {
    run.messages().add(description, std::nullopt, Severity::warning, "not saved",
                       "the changes since the last save were not saved");
    return run.finish(1);
  }
  return run.finish(0);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs-edit", edit, argc, argv);
}
