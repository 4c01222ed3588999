// qrlfs - converts a map description into a mark file.
//
//   qrlfs [OPTIONS] <ini>
//
// Reads the description, reports the map name and the number of marks,
// writes the mark file (<ini>.qrl, or the --output file) and reads its first
// mark back. Options and exit statuses: cli/commands.cpp.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

// Reads mark 0 back from the file this run wrote (through written) and
// prints its texts. What was written in place (a device, a pipe) cannot be
// read back: its mark 0 is taken from the map that was written.
bool read_back(const std::string& output, const File_Descriptor& written, const Map& map,
               Diagnostics& messages) {
  std::array<char, 32> name{}, tel{};
  std::array<char, 192> info{};
  std::error_code ignored;
  if (written.get() < 0 && (File_Names_Stdout(output) ||
                            !std::filesystem::is_regular_file(File_Path(output), ignored))) {
    const Mark_Text& first = map.marks.texts()[0];
    std::copy(first.Name.begin(), first.Name.end(), name.begin());
    std::copy(first.Tel.begin(), first.Tel.end(), tel.begin());
    std::copy(first.Info.begin(), first.Info.end(), info.begin());
  } else if (const File file =
                 written.get() >= 0 ? written.read_stream() : File_Open(File_Path(output), "rb");
             !file || !QRLFS_Read_Texts(file.get(), 0, name, std::span(tel).first<31>(), info)) {
    messages.add(output, std::nullopt, Severity::error, "read back", "cannot read mark 0 back");
    return false;
  }
  Console_Out_Text("\nName=" + std::string(Mark_Field_Text(name)) +
                   "\nTel=" + std::string(Mark_Field_Text(tel)) +
                   "\nInfo=" + std::string(Mark_Field_Text(info)) + "\n");
  return true;
}

// Loads the description and says what the user should know of it.
Map load(const std::string& description, Diagnostics& messages) {
  Console_Out("Quarlo FileSystem Convert System v0.1\n");
  Console_Out("Reading " + description + "\n");
  Map map = Map_Load(File_Path(description), &messages);
  messages.print();
  messages.print_summary(description);
  return map;
}

// Writes the mark file and reads its first mark back.
bool write(const std::string& output, const Map& map, Diagnostics& messages) {
  File_Descriptor written;
  bool done = QRLFS_Write(File_Path(output), map.marks, Console_Out, messages, &written);
  if (done) {
    Console_Out("Done!\n");
    done = read_back(output, written, map, messages);
  }
  messages.print();
  return done;
}

int convert(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_COMMAND, argc, argv, options)) return *done;
  const std::string description = options.operands.front();
  const std::string output = options.output.value_or(description + ".qrl");
  if (Cli_Output_Is_Input(QRLFS_COMMAND, description, output, "the description")) return 2;
  // Standard output as the output carries the mark file alone, never the report.
  if (File_Names_Stdout(output) && !Console_Take_Stdout()) {
    Console_Error_Line(output + ": error: cannot write the mark file: " + std::strerror(errno));
    return 1;
  }
  if (options.quiet) Console_Quiet();

  Diagnostics messages;
  Cli_Ignore_Extra_Operands(QRLFS_COMMAND, options, "one description a run", messages);
  const Map map = load(description, messages);
  if (map.error) {
    Console_Out("QRLFS Convert System v0.1\nQRLFS <ini>\n");
    return Console_Finish("qrlfs", 1);
  }
  Console_Out_Text("Map Name=" + std::string(Mark_Field_Text(map.settings.MapName)) + "\n");
  Console_Out("Number of GeoMark=" + std::to_string(map.count()) + "\n");
  if (messages.fails(options.strict)) {
    messages.print_strict_failure(description, "no mark file written");
    return Console_Finish("qrlfs", 1);
  }
  if (options.check) return Console_Finish("qrlfs", 0);
  return Console_Finish("qrlfs", write(output, map, messages) ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs", convert, argc, argv);
}
