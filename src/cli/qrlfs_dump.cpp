// qrlfs-dump - writes out a mark file the way a device reads it.
//
//   qrlfs-dump [OPTIONS] <file.qrl>
//
// Loads the mark file and writes it in the chosen format: the listing
// (output.log in the current directory) by default, any other format to
// standard output; --output names another file, or - for standard output.
// Options and exit statuses: cli/commands.cpp.
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/common.h"
#include "export/export.h"
#include "io/console.h"
#include "io/replace_file.h"
#include "markfile/qrlfs_file.h"

namespace {

int dump(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Parse_Command_Line(QRLFS_DUMP_COMMAND, argc, argv, options)) return *done;
  const std::string format_name = options.value("format").value_or("log");
  const Export_Format* format = Find_Export_Format(format_name);
  if (format == nullptr) {
    Console_Error_Line("qrlfs-dump: unknown format '" + format_name + "'; see 'qrlfs-dump --help'");
    return 2;
  }
  const bool listing = format->name == "log";
  if (options.value("map-name").value_or("").find_first_of("\r\n") != std::string::npos) {
    Console_Error_Line("qrlfs-dump: --map-name must be one line");
    return 2;
  }
  const auto named = options.value("output");
  const std::string output = named.value_or(listing ? "output.log" : "-");
  const std::string path = options.operands.front();
  for (std::size_t i = 1; i < options.operands.size(); ++i) {
    Console_Error_Line("qrlfs-dump: warning: ignoring the extra argument '" + options.operands[i] +
                       "': one mark file a run");
  }

  const QRLFS_Dump loaded = Load_QRLFS(path);
  if (loaded.status != QRLFS_Status::loaded) {
    Console_Error_Line(QRLFS_Failure_Message(path, loaded));
    return Console_Finish("qrlfs-dump", 1);
  }
  Export_Options export_options{options.value("map-name").value_or(""),
                                std::filesystem::path(path).filename().string()};
  Export_Warnings warnings;
  const std::string text =
      format->write(std::span(QRLFS).first(loaded.count), export_options, warnings);
  for (const std::string& warning : warnings) Console_Error_Line(path + ": warning: " + warning);
  if (options.has("strict") && !warnings.empty()) {
    Console_Error_Line(path + ": error: " + std::to_string(warnings.size()) +
                       (warnings.size() == 1 ? " warning" : " warnings") +
                       " and --strict: nothing written");
    return Console_Finish("qrlfs-dump", 1);
  }

  if (output == "-") {
    Console_Out(text);
    return Console_Finish("qrlfs-dump", 0);
  }
  // The listing's own report line; it would only get in the way of data on standard output.
  if (listing && loaded.count > 0) Console_Out("Read Size " + std::to_string(loaded.count) + "\n");
  if (const auto failure = Replace_File(output, {std::as_bytes(std::span(text))},
                                        listing ? "the listing" : "the output",
                                        named ? Links::follow : Links::replace)) {
    Console_Error_Line(output + ": error: " + failure->what + ": " + std::strerror(failure->error));
    return Console_Finish("qrlfs-dump", 1);
  }
  return Console_Finish("qrlfs-dump", 0);
}

}  // namespace

int main(int argc, char** argv) {
  return Run_Command("qrlfs-dump", dump, argc, argv);
}
