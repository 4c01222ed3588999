// qrlfs-man - prints a command's manual page, or its bash completion, made
// from the same option table as its parser and --help. Run by the build, not
// installed.
//
//   qrlfs-man <command>
//   qrlfs-man --completion <command>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"

int main(int argc, char** argv) {
  const bool completion = argc == 3 && std::string_view(argv[1]) == "--completion";
  if (argc != 2 && !completion) return 2;
  const std::string_view name = argv[argc - 1];
  for (const Command* command :
       {&QRLFS_COMMAND, &QRLFS_DUMP_COMMAND, &QRLFS_IMPORT_COMMAND, &QRLFS_EDIT_COMMAND}) {
    if (command->name != name) continue;
    const std::string page =
        completion ? Cli_Bash_Completion(*command) : Cli_Manual_Page(*command, QRLFS_VERSION);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  std::fputs("qrlfs-man: no such command\n", stderr);
  return 2;
}
