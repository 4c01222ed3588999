// common.h - what every command does the same way around its own work.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "io/diagnostics.h"
#include "place/picture.h"

// Runs a command's body: installs the cleanup handlers, and reports what the
// standard library throws (running out of memory) instead of aborting.
int Cli_Run_Command(std::string_view name, int (*body)(int, char**), int argc, char** argv);

// Parses the command line and answers what every command answers alike:
// a usage error (a line on standard error, exit 2), --help and --version
// (exit 0), and a missing operand (exit 2). The exit status when the command
// is done; nullopt when it should go on with parsed.
std::optional<int> Cli_Parse_Command_Line(const Command& command, int argc, char** argv,
                                          Parsed_Options& parsed);

// Says what is wrong with the command line, as "NAME: error: TEXT" on
// standard error, the one form every command's usage errors take; returns 2,
// the exit status for it.
int Cli_Usage_Error(const Command& command, std::string_view text);

// Adds a warning for each operand after the first: the command takes one
// (why: "one description a run"), and prints them.
void Cli_Ignore_Extra_Operands(const Command& command, const Parsed_Options& parsed,
                               std::string_view why, Diagnostics& messages);

// A number as the command line gives it ("12", "-3.5"); nullopt when it is no finite number.
std::optional<double> Cli_Number(std::string_view text);

// A file a command reads, and what it is to the user ("the description").
struct Cli_Input {
  std::string path;  // empty: none given
  std::string_view what;
};

// True, after a line on standard error, when writing would destroy one of
// inputs: output (nullopt, or a name of standard output, when the command
// writes there) names the same file (File_Same: through any path or link,
// or a spelling a card's file system folds), or standard output is one.
bool Cli_Output_Is_Input(const Command& command, const std::vector<Cli_Input>& inputs,
                         const std::optional<std::string>& output);

// The map picture at path (--picture), read once: its bytes, its type and
// its size; nullopt, with an error at path, when it cannot be read or its
// header does not tell its size.
struct Cli_Picture {
  std::string bytes;
  std::string type;  // "image/png", "image/jpeg"
  Picture_Size size;
};
std::optional<Cli_Picture> Cli_Read_Map_Picture(const std::string& path, Diagnostics& messages);

// Reads the map picture at path (PNG or JPEG, at most 32 MiB) into bytes,
// and its type ("image/png", "image/jpeg"); why it is refused otherwise.
// Nothing past the limit is read, and a file that does not start as a PNG
// or a JPEG is refused after its first bytes.
std::optional<std::string> Cli_Read_Picture(const std::filesystem::path& path, std::string& bytes,
                                            std::optional<std::string>& type);
