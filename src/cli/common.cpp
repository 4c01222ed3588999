#include "cli/common.h"

#include <exception>
#include <filesystem>
#include <string>

#include "io/console.h"
#include "io/file.h"
#include "io/tempfile.h"

int Cli_Run_Command(std::string_view name, int (*body)(int, char**), int argc, char** argv) {
  Console_Start(argc, argv);
  Temp_File_Install_Handlers();
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    Console_Error_Line(std::string(name) + ": error: " + e.what());
    return 1;
  }
}

std::optional<int> Cli_Parse_Command_Line(const Command& command, int argc, char** argv,
                                          Parsed_Options& parsed) {
  const std::string name(command.name);
  parsed = Cli_Parse_Options(command, argc, argv);
  if (!parsed.error.empty()) {
    Console_Error_Line(name + ": " + parsed.error + "; see '" + name + " --help'");
    return 2;
  }
  if (parsed.help) {
    Console_Out(Cli_Help_Text(command));
    return Console_Finish(name, 0);
  }
  if (parsed.version) {
    Console_Out(name + " " QRLFS_VERSION "\n");
    return Console_Finish(name, 0);
  }
  if (parsed.operands.empty()) {
    Console_Error_Line("usage: " + name + " [OPTIONS] " + std::string(command.operands) +
                       " (see '" + name + " --help')");
    return 2;
  }
  return std::nullopt;
}

void Cli_Ignore_Extra_Operands(const Command& command, const Parsed_Options& parsed,
                               std::string_view why, Diagnostics& messages) {
  for (std::size_t i = 1; i < parsed.operands.size(); ++i) {
    messages.add(command.name, std::nullopt, Severity::warning, "extra arguments",
                 "ignoring the extra argument '" + parsed.operands[i] + "': " + std::string(why));
  }
  messages.print();
}

bool Cli_Output_Is_Input(const Command& command, const std::string& input,
                         const std::string& output, std::string_view what) {
  std::error_code ignored;
  if (!std::filesystem::equivalent(File_Path(input), File_Path(output), ignored)) return false;
  Console_Error_Line(std::string(command.name) + ": error: the output " + output + " is " +
                     std::string(what) + " itself");
  return true;
}
