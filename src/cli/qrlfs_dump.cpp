// qrlfs-dump - writes out a mark file the way a device reads it.
//
//   qrlfs-dump [OPTIONS] <file.qrl>
//
// Loads the mark file and writes it in the chosen format: the listing
// (output.log in the current directory) by default, any other format to
// standard output; --output names another file, or - for standard output.
// Options and exit statuses: cli/commands.cpp.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/common.h"
#include "cli/mark_input.h"
#include "cli/placement.h"
#include "cli/run.h"
#include "diff/diff_formats.h"
#include "export/export.h"
#include "export/text_fields.h"
#include "io/console.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "markfile/listing.h"
#include "markfile/qrlfs_file.h"

namespace {

// Reads the map picture the options name into picture. An exit status when
// the options are wrong (2) or the picture is refused (1, with its message).
std::optional<int> read_background(Cli_Run& run, bool html,
                                   std::optional<Export_Picture>& picture) {
  const Parsed_Options& options = run.options();
  Diagnostics& messages = run.messages();
  const auto& file = options.background;
  if (!file) {
    if (!options.background_at && !options.background_scale) return std::nullopt;
    return run.usage("--background-at and --background-scale need --background");
  }
  if (!html) {
    return run.usage("--background is for --format html");
  }
  Export_Picture read;
  const std::string at = options.background_at.value_or("0,0");
  const std::size_t comma = at.find(',');
  const auto x = Cli_Number(std::string_view(at).substr(0, comma));
  const auto y = comma == std::string::npos ? std::nullopt
                                            : Cli_Number(std::string_view(at).substr(comma + 1));
  const auto scale = Cli_Number(options.background_scale.value_or("1"));
  if (!x || !y) {
    return run.usage("--background-at takes X,Y (two numbers), not '" + at + "'");
  }
  if (!scale || *scale <= 0) {
    const std::string given = options.background_scale.value_or("");
    const bool decimal_comma = given.find(',') != std::string::npos && !Cli_Number(given) &&
                               Cli_Number(std::string(given).replace(given.find(','), 1, "."));
    return run.usage("--background-scale takes a number above 0, not '" + given + "'" +
                     (decimal_comma ? ": write a decimal point, " +
                                          std::string(given).replace(given.find(','), 1, ".")
                                    : std::string()));
  }
  std::string bytes;
  std::optional<std::string> type;
  if (auto refused = Cli_Read_Picture(File_Path(*file), bytes, type)) {
    messages.add(*file, std::nullopt, Severity::error, "picture", std::move(*refused));
    return 1;
  }
  picture = Export_Picture{std::move(bytes), *type, *x, *y, *scale};
  return std::nullopt;
}

// Reads where the picture lies for the formats that need it, and the
// control points the html page draws. An exit status when the options are
// wrong (2) or the file is refused (1).
std::optional<int> read_placement(Cli_Run& run, std::string_view format,
                                  std::optional<Placement>& placement,
                                  std::optional<Export_Control>& control) {
  const Parsed_Options& options = run.options();
  Diagnostics& messages = run.messages();
  const Export_Format* found = Export_Find_Format(format);
  const bool geographic = found != nullptr && found->on_the_earth;
  const bool given = options.control || options.world;
  if (format == "html" && options.control) {
    std::vector<Control_Judged> judged;
    const auto refused =
        Cli_Read_Placement(QRLFS_DUMP_COMMAND, options, placement, messages, &judged);
    if (refused) return refused;
    control = Export_Control{File_Name(File_Path(*options.control).filename()), {}};
    for (const Control_Judged& j : judged) {
      control->points.push_back(
          {j.pixel.x, j.pixel.y, j.fitted.x, j.fitted.y, j.residual, j.left_out, j.line, j.off});
    }
    return std::nullopt;
  }
  if (geographic != given) {
    return run.usage(geographic ? "--format " + std::string(format) +
                                      " needs --control or --world: where the map picture "
                                      "lies on the earth"
                                : std::string("--control is for --format geojson, gpx, kml "
                                              "and html, --world for geojson, gpx and kml"));
  }
  return Cli_Read_Placement(QRLFS_DUMP_COMMAND, options, placement, messages);
}

// Reads the map picture and where it lies, for the formats that take them.
// An exit status when the options are wrong (2) or a file is refused (1).
std::optional<int> read_picture_and_placement(Cli_Run& run, std::string_view format,
                                              std::optional<Export_Picture>& background,
                                              std::optional<Placement>& placement,
                                              std::optional<Export_Control>& control) {
  if (const auto refused = read_background(run, format == "html", background)) return refused;
  return read_placement(run, format, placement, control);
}

// Where the output goes as it is written: a file, replaced once complete,
// or standard output for any name of it ("-", /dev/stdout, ...). Under
// --strict, text for standard output is held until the run is known not to
// fail, as what it printed cannot be taken back; a file not finished is
// left as it was.
class Dump_Output {
 public:
  Dump_Output(Cli_Run& run, std::string output)
      : run_(run),
        output_(std::move(output)),
        stdout_(File_Names_Stdout(output_)),
        text_(
            stdout_ && run.options().strict ? Text_Sink::Drain() : [this](std::string_view piece) {
              if (stdout_) {
                Console_Out_Text(piece, true);
                return true;
              }
              return file_.write(std::as_bytes(std::span(piece)));
            }) {}

  // Begins the file; false, after the error, when it cannot be made.
  bool start() {
    if (stdout_) return true;
    const auto failure = file_.start(File_Path(output_), "the output",
                                     run_.options().output ? Links::follow : Links::replace);
    if (failure) run_.write_failed(output_, *failure);
    return !failure;
  }
  Text_Sink& text() { return text_; }

  // Writes what is left and puts the file in place; false after the error.
  bool finish() {
    const bool drained = text_.finish();
    if (stdout_) {
      Console_Out_Text(run_.options().strict ? text_.text() : std::string_view());
      return true;
    }
    std::optional<Replace_Failure> failure = file_.finish();
    if (!failure && !drained) failure = Replace_Failure{"cannot write the output", errno};
    if (failure) run_.write_failed(output_, *failure);
    return !failure;
  }

 private:
  Cli_Run& run_;
  std::string output_;
  bool stdout_;
  File_Replacement file_;
  Text_Sink text_;
};

// Writes the listing to a file, as the mark file module lists a file.
bool write_listing(Cli_Run& run, const std::string& output, const Marks& marks) {
  const auto failure = QRLFS_Write_Listing(
      marks, File_Path(output), run.options().output ? Links::follow : Links::replace, Console_Out);
  if (failure) run.write_failed(output, *failure);
  return !failure;
}

// The --delimiter as a character (checked by chosen_format).
char delimiter_of(const Parsed_Options& options) {
  const std::string given = options.delimiter.value_or(",");
  // chosen_format has already refused an empty delimiter, so front() has a character to return.
  // The word "tab" must be tested first, or its 't' would become the separator.
  return given == "tab" || given == "\t" ? '\t' : given.front();
}

// The format --format names; null, after a line on standard error, when the
// command line is wrong.
const Export_Format* chosen_format(const Cli_Run& run) {
  const Parsed_Options& options = run.options();
  const std::string format_name = options.format.value_or("log");
  const Export_Format* format = Export_Find_Format(format_name);
  if (format_name.empty()) {
    run.usage("--format is empty; see 'qrlfs-dump --help' for the formats");
    return nullptr;
  }
  if (format == nullptr) {
    run.usage("unknown format '" + format_name + "'; see 'qrlfs-dump --help'");
    return nullptr;
  }
  if (options.map_name.value_or("").find_first_of("\r\n") != std::string::npos) {
    run.usage("--map-name must be one line");
    return nullptr;
  }
  const std::string delimiter = options.delimiter.value_or(",");
  if (delimiter != "," && delimiter != ";" && delimiter != "tab" && delimiter != "\t") {
    run.usage("--delimiter takes ',', ';' or 'tab', not '" + delimiter + "'");
    return nullptr;
  }
  if ((options.delimiter || options.bom) && format->name != "csv") {
    run.usage("--delimiter and --bom are for --format csv");
    return nullptr;
  }
  return format;
}

// qrlfs-dump --diff OLD NEW: what changed, in the format named; the exit
// status as diff(1)'s: 0 the same marks, 1 differences, 2 trouble.
int diff(Cli_Run& run) {
  const Parsed_Options& options = run.options();
  const std::string format = options.format.value_or("text");
  if (format != "text" && format != "json" && format != "html") {
    return run.usage("--diff writes text, json or html, not '" + format + "'");
  }
  if (options.operands.size() != 2) {
    return run.usage("--diff takes two files, OLD and NEW, not " +
                     std::to_string(options.operands.size()));
  }
  const std::string output = options.output.value_or("-");
  if (Cli_Output_Is_Input(QRLFS_DUMP_COMMAND,
                          {{options.operands[0], "a file to compare"},
                           {options.operands[1], "a file to compare"},
                           {options.background.value_or(""), "the background picture"}},
                          output)) {
    return 2;
  }
  Diagnostics& messages = run.messages();
  std::optional<Export_Picture> background;
  if (read_background(run, format == "html", background)) return run.finish(2);
  std::optional<Marks> old_marks = Cli_Read_Diff_Side(options.operands[0], messages);
  std::optional<Marks> new_marks = Cli_Read_Diff_Side(options.operands[1], messages);
  if (!old_marks || !new_marks) return run.finish(2);
  run.print();
  const Mark_Diff changes = Diff_Marks(*old_marks, *new_marks);
  const Diff_Sides sides{*old_marks, *new_marks, options.operands[0], options.operands[1]};
  Export_Warnings warnings{messages, options.operands[1]};
  Dump_Output out(run, output);
  if (!out.start()) return run.finish(2);
  if (format == "text") {
    Diff_Text(changes, sides, out.text());
  } else if (format == "json") {
    Diff_Json(changes, sides, messages, out.text());
  } else {
    Diff_Html(changes, sides,
              {options.map_name.value_or(""), File_Name(File_Path(options.operands[1]).filename()),
               std::move(background)},
              warnings, out.text());
  }
  return run.finish(!out.finish() ? 2 : changes.changes.empty() ? 0 : 1);
}

int dump(int argc, char** argv) {
  Parsed_Options parsed;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_DUMP_COMMAND, argc, argv, parsed)) {
    return *done;
  }
  Cli_Run run(QRLFS_DUMP_COMMAND, std::move(parsed));
  const Parsed_Options& options = run.options();
  if (options.diff) return diff(run);
  const Export_Format* format = chosen_format(run);
  if (format == nullptr) return 2;
  const bool listing = format->name == "log";
  const std::string output = options.output.value_or(listing ? "output.log" : "-");
  const std::string path = options.operands.front();
  if (Cli_Output_Is_Input(QRLFS_DUMP_COMMAND,
                          {{path, "the mark file"},
                           {options.control.value_or(""), "the control file"},
                           {options.world.value_or(""), "the world file"},
                           {options.background.value_or(""), "the background picture"}},
                          output)) {
    return 2;
  }
  run.about(path);
  Diagnostics& messages = run.messages();
  Cli_Ignore_Extra_Operands(QRLFS_DUMP_COMMAND, options, "one mark file a run", messages);
  std::optional<Export_Picture> background;
  std::optional<Placement> placement;
  std::optional<Export_Control> control;
  if (const auto refused =
          read_picture_and_placement(run, format->name, background, placement, control)) {
    return run.finish(*refused, *refused == 1);
  }

  const QRLFS_Dump loaded = QRLFS_Load(File_Path(path));
  if (loaded.status != QRLFS_Status::loaded) {
    messages.add(path, std::nullopt, Severity::error, "unreadable", QRLFS_Failure_Text(loaded));
    return run.finish(1);
  }
  Cli_Report_Damage(loaded, path, messages);
  if (listing && !File_Names_Stdout(output)) {
    if (run.fails()) return run.strict_failure("nothing written");
    return run.finish(write_listing(run, output, loaded.marks) ? 0 : 1);
  }
  Export_Warnings warnings{messages, path};
  Export_Options export_options{
      options.map_name.value_or(""), File_Name(File_Path(path).filename()),
      std::move(background),         placement,
      delimiter_of(options),         options.bom};
  export_options.control = std::move(control);
  Dump_Output out(run, output);
  if (!out.start()) return run.finish(1);
  format->write(loaded.marks, export_options, warnings, out.text());
  if (run.fails()) return run.strict_failure("nothing written");
  run.summarise();
  return run.finish(out.finish() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs-dump", dump, argc, argv);
}
