// options.h - one description of a command's options, for its parser, its
// --help and its manual page alike, so that the three cannot drift apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the command line said: a field for each option of any command, so
// that a misspelt option is a compile error; a command's table (below)
// binds only its own.
struct Parsed_Options {
  bool help = false, version = false, check = false, strict = false, quiet = false;
  bool each = false, diff = false, recover = false, verbose = false, skip_unnamed = false;
  bool routes = false, centres = false, keep_duplicates = false, no_open = false;
  std::optional<std::string> output, format, map_name, encoding;
  std::optional<std::string> background, background_at, background_scale;
  std::optional<std::string> control, world, world_crs, picture, delimiter, output_dir;
  std::optional<std::string> transform, max_rms;
  std::optional<std::string> name_field, tel_field, info_field;  // the author's choice of texts
  std::optional<std::string> columns;                            // a CSV's "X=Rechts,Y=Hoch"
  std::optional<std::string> sheet;                              // of a workbook
  std::optional<std::string> into, near, review;                 // the map the marks are added to
  std::optional<std::string> port;                               // the workbench's
  bool bom = false;
  std::vector<std::string> operands;  // in order
  std::string error;  // a usage error ("unknown option '--x'"); empty when there is none
};

struct Option {
  char short_name;  // 0 when there is only the long name
  std::string_view long_name;
  std::string_view argument;  // the argument's name; empty when it takes none
  std::string_view help;
  // Where the parser puts it: a flag (no argument), or the argument.
  bool Parsed_Options::*flag = nullptr;
  std::optional<std::string> Parsed_Options::*value = nullptr;
};

struct Exit_Status {
  int status;
  std::string_view meaning;
};

struct Command {
  std::string_view name;
  std::string_view operands;  // "<ini>"
  std::string_view
      operand_files;             // the operand's file names for completion, a bash pattern: "*.ini"
  std::string_view summary;      // what it does, one line
  std::string_view description;  // paragraphs separated by empty lines
  std::span<const Option> options;
  std::span<const Exit_Status> exit_statuses;
  std::string_view files;     // paragraphs: the files it reads and writes
  std::string_view examples;  // lines of shell commands, each after a "# what it does" line
};

extern const Command QRLFS_COMMAND;
extern const Command QRLFS_DUMP_COMMAND;
extern const Command QRLFS_IMPORT_COMMAND;
extern const Command QRLFS_EDIT_COMMAND;

// Parses argv with getopt_long. Options may stand before or after the
// operands; "--" ends them. A repeated option keeps its last argument.
Parsed_Options Cli_Parse_Options(const Command& command, int argc, char** argv);

// The text of --help.
std::string Cli_Help_Text(const Command& command);

// The manual page in man(7) markup.
std::string Cli_Manual_Page(const Command& command, std::string_view version);

// A bash completion script: the options, the few words an argument can be
// (formats, character sets), files for FILE, and the operand by its extension.
std::string Cli_Bash_Completion(const Command& command);
