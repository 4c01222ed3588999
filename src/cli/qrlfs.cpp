// qrlfs - converts a map description into a mark file.
//
//   qrlfs [OPTIONS] <ini>
//   qrlfs --each [OPTIONS] <ini>...
//
// Reads the description, reports the map name and the number of marks,
// writes the mark file (<ini>.qrl, or the --output file) and reads its first
// mark back. Options and exit statuses: cli/commands.cpp.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/run.h"
#include "description/description.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/tempfile.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

// Reads mark 0 back from the file this run wrote (through written), with the
// reader firmware compiles (include/qrlfs_reader.h), and
// prints its texts. What was written in place (a device, a pipe) cannot be
// read back: its mark 0 is taken from the map that was written.
bool read_back(const std::string& output, const File_Descriptor& written, const Map& map,
               Diagnostics& messages) {
  qrlfs_mark mark{};
  std::error_code ignored;
  if (written.get() < 0 && (File_Names_Stdout(output) ||
                            !std::filesystem::is_regular_file(File_Path(output), ignored))) {
    const Mark_Text& first = map.marks.texts()[0];
    std::copy(first.Name.begin(), first.Name.end(), std::begin(mark.name));
    std::copy(first.Tel.begin(), first.Tel.end(), std::begin(mark.tel));
    std::copy(first.Info.begin(), first.Info.end(), std::begin(mark.info));
  } else if (const File file =
                 written.get() >= 0 ? written.read_stream() : File_Open(File_Path(output), "rb");
             !file || !QRLFS_Read_As_Device(file.get(), 0, mark)) {
    messages.add(output, std::nullopt, Severity::error, "read back", "cannot read mark 0 back");
    return false;
  }
  // Read as the device reads it: each text up to its first NUL.
  Console_Out_Text("\nName=" + std::string(Mark_Field_Text(std::span(mark.name))) +
                   "\nTel=" + std::string(Mark_Field_Text(std::span(mark.tel))) +
                   "\nInfo=" + std::string(Mark_Field_Text(std::span(mark.info))) + "\n");
  return true;
}

// Loads the description and says what the user should know of it.
Map load(Cli_Run& run, const std::string& description) {
  Console_Out("Quarlo FileSystem Convert System v0.1\n");
  Console_Out("Reading " + description + "\n");
  Map map = Map_Load(File_Path(description), &run.messages());
  run.summarise();
  return map;
}

// Writes the mark file and reads its first mark back.
bool write(Cli_Run& run, const std::string& output, const Map& map) {
  File_Descriptor written;
  bool done = QRLFS_Write(File_Path(output), map.marks, Console_Out, run.messages(), &written);
  if (done) {
    Console_Out("Done!\n");
    done = read_back(output, written, map, run.messages());
  }
  run.print();
  return done;
}

// Converts one description into output, as a run with that one path does;
// the exit status. extra_paths warns of the operands that a run without
// --each ignores.
int convert_one(Cli_Run& run, const std::string& description, const std::string& output,
                bool extra_paths) {
  const Parsed_Options& options = run.options();
  run.next_file(description);
  if (extra_paths) {
    Cli_Ignore_Extra_Operands(QRLFS_COMMAND, options,
                              "one description a run; --each converts them all", run.messages());
  }
  const Map map = load(run, description);
  if (map.error) {
    Console_Out("QRLFS Convert System v0.1\nQRLFS <ini>\n");
    return 1;
  }
  // The stored name ends in its CR, which may take the field's last byte: the line shows it.
  const auto& name = map.settings.MapName;
  Console_Out_Text("Map Name=" + std::string(name.data(), ::strnlen(name.data(), name.size())) +
                   "\n");
  Console_Out("Number of " + std::string(DESCRIPTION_MARK_PREFIX) + "=" +
              std::to_string(map.count()) + "\n");
  if (run.fails()) return run.strict_failure("no mark file written", false);
  if (options.check) return 0;
  return write(run, output, map) ? 0 : 1;
}

// Where a description's mark file goes: --output, DIR/<name>.qrl for
// --output-dir, or <ini>.qrl beside it.
std::string output_of(const Parsed_Options& options, const std::string& description) {
  if (options.output) return *options.output;
  if (!options.output_dir) return description + ".qrl";
  // Joined as typed, with '/' where no separator ends DIR: every system takes it, and the
  // "Writing to" line reads the same everywhere.
  const std::string& dir = *options.output_dir;
  const bool separated = dir.ends_with('/') || dir.ends_with('\\');
  return dir + (separated ? "" : "/") + File_Name(File_Path(description).filename()) + ".qrl";
}

// The one line that ends a run of --each: how many were converted (or
// checked) and failed, and which failed.
std::string each_summary(const Parsed_Options& options, std::size_t done,
                         const std::vector<std::string>& failed) {
  std::string line = "qrlfs: " + std::to_string(done) +
                     (options.check ? " checked, " : " converted, ") +
                     std::to_string(failed.size()) + " failed";
  for (std::size_t i = 0; i < failed.size(); ++i) {
    line +=
        (i == 0 ? ": \"" : " \"") + failed[i] + "\"";  // as typed, as every message names a file
  }
  return line;
}

// Whether name ends in ".ini", in any case.
bool ini_named(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return end == ".ini";
}

// What --each converts, in turn: each operand, and for a folder every .ini
// file in it, sorted by name, each spelt with the folder as typed; a
// folder without one stands for itself (empty), to be said as failed.
struct Each_Item {
  std::string path;
  bool empty_folder = false;
};
std::vector<Each_Item> each_items(const Parsed_Options& options) {
  std::vector<Each_Item> items;
  for (const std::string& operand : options.operands) {
    std::error_code error;
    if (!std::filesystem::is_directory(File_Path(operand), error)) {
      items.push_back({operand});
      continue;
    }
    const bool separated = operand.ends_with('/') || operand.ends_with('\\');
    std::vector<std::string> found;
    for (std::filesystem::directory_iterator it(File_Path(operand), error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = File_Name(it->path().filename());
      if (ini_named(name) && it->is_regular_file(error)) {
        found.push_back(operand + (separated ? "" : "/") + name);
      }
    }
    std::sort(found.begin(), found.end());
    if (found.empty()) items.push_back({operand, true});
    for (std::string& path : found) items.push_back({std::move(path)});
  }
  return items;
}

// Converts every description given, going on after a failure.
int convert_each(Cli_Run& run) {
  const Parsed_Options& options = run.options();
  std::vector<std::string> failed;
  std::map<std::string, std::string> written;  // output file name -> its description
  std::size_t converted = 0;
  for (const auto& [description, empty_folder] : each_items(options)) {
    const std::string output = output_of(options, description);
    std::error_code ignored;
    int status = 1;
    const auto earlier = written.find(output);
    if (empty_folder || (earlier != written.end() &&
                         !std::filesystem::equivalent(File_Path(earlier->second),
                                                      File_Path(description), ignored))) {
      run.next_file(description);
      run.messages().add(
          description, std::nullopt, Severity::error, empty_folder ? "folder" : "output",
          empty_folder ? std::string("the folder holds no description (no .ini file)")
                       : "its mark file " + output + " is " + earlier->second +
                             "'s too, converted in this run; convert it on its own "
                             "with -o");
      run.print();
    } else if (!Cli_Output_Is_Input(QRLFS_COMMAND, {{description, "the description"}}, output)) {
      status = convert_one(run, description, output, false);
    }
    if (status == 0) {
      written.emplace(output, description);
      ++converted;
    } else {
      failed.push_back(description);
    }
  }
  Console_Error_Line(each_summary(options, converted, failed));
  return run.finish(failed.empty() ? 0 : 1);
}

// The command-line errors of the output options; an exit status when there is one.
std::optional<int> check_outputs(const Cli_Run& run) {
  const Parsed_Options& options = run.options();
  if (options.output && options.output_dir) {
    return run.usage("--output and --output-dir exclude each other");
  }
  if (options.each && options.output && options.operands.size() > 1) {
    return run.usage("--output names one mark file, not one for each of " +
                     std::to_string(options.operands.size()) +
                     " descriptions; --output-dir DIR takes them all");
  }
  std::error_code error;
  if (options.output_dir && !std::filesystem::is_directory(File_Path(*options.output_dir), error)) {
    return run.usage("--output-dir " + *options.output_dir + " is no directory" +
                     (error ? ": " + error.message() : std::string()));
  }
  return std::nullopt;
}

// qrlfs --recover DIR...: what a pulled card or a killed run left, finished
// or removed, with a line for each directory.
int recover(Cli_Run& run) {
  const Parsed_Options& options = run.options();
  for (const std::string& dir : options.operands) {
    std::error_code error;
    if (!std::filesystem::is_directory(File_Path(dir), error)) {
      return run.usage("--recover takes directories; " + dir + " is none");
    }
  }
  for (const std::string& dir : options.operands) {
    const Temp_Swept swept = Temp_File_Recover(File_Path(dir));
    Console_Error_Line("qrlfs: " + dir + ": " + Diagnostics_Count(swept.finished, "replacement") +
                       " finished, " + Diagnostics_Count(swept.removed, "hidden file") +
                       " removed");
  }
  return run.finish(0);
}

int convert(int argc, char** argv) {
  Parsed_Options parsed;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_COMMAND, argc, argv, parsed)) return *done;
  Cli_Run run(QRLFS_COMMAND, std::move(parsed));
  const Parsed_Options& options = run.options();
  if (options.recover) return recover(run);
  if (const auto wrong = check_outputs(run)) return *wrong;
  const std::string description = options.operands.front();
  const std::string output = output_of(options, description);
  if (!options.each &&
      Cli_Output_Is_Input(QRLFS_COMMAND, {{description, "the description"}}, output)) {
    return 2;
  }
  // Standard output as the output carries the mark file alone, never the report.
  if (File_Names_Stdout(output) && !Console_Take_Stdout()) {
    run.messages().add(output, std::nullopt, Severity::error, "write",
                       std::string("cannot write the mark file: ") + std::strerror(errno));
    return run.finish(1);
  }
  if (options.quiet) Console_Quiet();
  if (options.each) return convert_each(run);
  return run.finish(convert_one(run, description, output, true));
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs", convert, argc, argv);
}
