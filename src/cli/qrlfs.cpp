// qrlfs - converts a map description into a mark file.
//
//   qrlfs [OPTIONS] <ini>
//
// Reads the description, reports the map name and the number of marks,
// writes the mark file (<ini>.qrl, or the --output file) and reads its first
// mark back. Options and exit statuses: cli/commands.cpp.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

// Reads mark 0 back from the new file and prints its texts.
bool read_back(const std::string& output, Diagnostics& messages) {
  std::array<char, 32> name{}, tel{};
  std::array<char, 192> info{};
  if (!Read_Custom_QRLFS(output, 0, name, std::span(tel).first<31>(), info)) {
    messages.add(output, std::nullopt, Severity::error, "read back", "cannot read mark 0 back");
    return false;
  }
  Console_Out("\nName=");
  Console_Out(Map_Field_Text(name));
  Console_Out("\nTel=");
  Console_Out(Map_Field_Text(tel));
  Console_Out("\nInfo=");
  Console_Out(Map_Field_Text(info));
  Console_Out("\n");
  return true;
}

// Loads the description and says what the user should know of it.
Map load(const std::string& description, Diagnostics& messages) {
  Console_Out("Quarlo FileSystem Convert System v0.1\n");
  Console_Out("Reading " + description + "\n");
  Map map = Map_Load(description, &messages);
  messages.print();
  messages.print_summary(description);
  return map;
}

// Writes the mark file and reads its first mark back.
bool write(const std::string& output, const Map& map, Diagnostics& messages) {
  bool done = QRLFS_Write(output, map.mark_coords(), map.mark_texts(), Console_Out, messages);
  if (done) {
    Console_Out("Done!\n");
    done = read_back(output, messages);
  }
  messages.print();
  return done;
}

int convert(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_COMMAND, argc, argv, options)) return *done;
  const std::string description = options.operands.front();
  const std::string output = options.value("output").value_or(description + ".qrl");
  std::error_code ignored;
  if (std::filesystem::equivalent(description, output, ignored)) {
    Console_Error_Line("qrlfs: error: the output " + output + " is the description itself");
    return 2;
  }
  if (options.has("quiet")) Console_Quiet();

  Diagnostics messages;
  Cli_Ignore_Extra_Operands(QRLFS_COMMAND, options, "one description a run", messages);
  const Map map = load(description, messages);
  if (map.error) {
    Console_Out("QRLFS Convert System v0.1\nQRLFS <ini>\n");
    return Console_Finish("qrlfs", 1);
  }
  Console_Out("Map Name=");
  Console_Out(Map_Field_Text(map.settings.MapName));
  Console_Out("\n");
  Console_Out("Number of GeoMark=" + std::to_string(map.count()) + "\n");
  if (messages.fails(options.has("strict"))) {
    messages.print_strict_failure(description, "no mark file written");
    return Console_Finish("qrlfs", 1);
  }
  if (options.has("check")) return Console_Finish("qrlfs", 0);
  return Console_Finish("qrlfs", write(output, map, messages) ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs", convert, argc, argv);
}
