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
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

std::string plural(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Reads mark 0 back from the new file and prints its texts.
bool read_back(const std::string& output) {
  std::array<char, 32> name{}, tel{};
  std::array<char, 192> info{};
  if (!Read_Custom_QRLFS(output, 0, name, std::span(tel).first<31>(), info)) {
    Console_Error_Line(output + ": error: cannot read mark 0 back");
    return false;
  }
  Console_Out("\nName=");
  Console_Out(field_text(name));
  Console_Out("\nTel=");
  Console_Out(field_text(tel));
  Console_Out("\nInfo=");
  Console_Out(field_text(info));
  Console_Out("\n");
  return true;
}

int convert(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Parse_Command_Line(QRLFS_COMMAND, argc, argv, options)) return *done;
  const std::string description = options.operands.front();
  const std::string output = options.value("output").value_or(description + ".qrl");
  const bool strict = options.has("strict");
  std::error_code ignored;
  if (std::filesystem::equivalent(description, output, ignored)) {
    Console_Error_Line("qrlfs: error: the output " + output + " is the description itself");
    return 2;
  }
  if (options.has("quiet")) Console_Quiet();

  std::size_t warnings = 0;
  for (std::size_t i = 1; i < options.operands.size(); ++i) {
    Console_Error_Line("qrlfs: warning: ignoring the extra argument '" + options.operands[i] +
                       "': one description a run");
    ++warnings;
  }

  Console_Out("Quarlo FileSystem Convert System v0.1\n");
  Console_Out("Reading " + description + "\n");
  std::vector<Diagnostic> diagnostics;
  Load_Map_IniFile(description, &diagnostics);
  std::size_t errors = 0, notes = 0;
  for (const Diagnostic& d : diagnostics) {
    Console_Error_Line(d.line);
    (d.kind == Diagnostic::Kind::error     ? errors
     : d.kind == Diagnostic::Kind::warning ? warnings
                                           : notes) += d.count;
  }
  // As compilers do: one line that counts what was said.
  if (errors + warnings + notes > 0) {
    std::string summary;
    for (const auto& [n, word] :
         {std::pair{errors, "error"}, std::pair{warnings, "warning"}, std::pair{notes, "note"}}) {
      if (n > 0) summary += (summary.empty() ? "" : ", ") + plural(n, word);
    }
    Console_Error_Line(description + ": " + summary);
  }
  if (onError) {
    Console_Out("QRLFS Convert System v0.1\nQRLFS <ini>\n");
    return Console_Finish("qrlfs", 1);
  }
  Console_Out("Map Name=");
  Console_Out(field_text(MyMap.MapName));
  Console_Out("\n");
  Console_Out("Number of GeoMark=" + std::to_string(MAP_GeoMark_ID + 1) + "\n");
  if (strict && warnings > 0) {
    Console_Error_Line(description + ": error: " + plural(warnings, "warning") +
                       " and --strict: no mark file written");
    return Console_Finish("qrlfs", 1);
  }
  if (options.has("check")) return Console_Finish("qrlfs", 0);

  if (!Write_QRLFS(output)) return Console_Finish("qrlfs", 1);
  Console_Out("Done!\n");
  return Console_Finish("qrlfs", read_back(output) ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  return Run_Command("qrlfs", convert, argc, argv);
}
