// qrlfs-import - builds a map description from a spreadsheet's CSV export, or
// from the points of a GeoJSON, GPX or KML file; several files in turn into one map.
//
//   qrlfs-import [OPTIONS] <marks>...
//
// Writes the description to standard output, or to the --output file, which
// it replaces safely. Any error writes nothing. Options and exit statuses:
// cli/commands.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/common.h"
#include "cli/mark_input.h"
#include "cli/placement.h"
#include "cli/run.h"
#include "diff/diff_formats.h"
#include "diff/mark_diff.h"
#include "export/csv.h"
#include "export/ini.h"
#include "import/builder.h"
#include "import/control_points.h"
#include "import/csv_import.h"
#include "import/import_file.h"
#include "import/merge.h"
#include "import/placing.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/encoding.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/utf8.h"
#include "map/map.h"
#include "place/picture.h"
#include "place/place.h"

namespace {

// The description's MAP_NAME: --map-name, else the source's own name for the
// map as one line that MAP_NAME holds (control characters as blanks, cut to
// its 255 bytes), with a note that says where it came from.
std::string map_name_of(const Imported& imported, const Parsed_Options& options,
                        Diagnostics& messages) {
  if (options.map_name) return *options.map_name;
  bool cut = false;
  const std::string name = Import_Map_Name(imported.map_name, cut);
  if (name.empty()) return name;
  messages.add(imported.files[imported.map_name_file], std::nullopt, Severity::note, "map name",
               "MAP_NAME is the file's own name for the map, " + Console_Quote(name) +
                   (cut ? " (cut to the 255 bytes MAP_NAME holds)" : "") +
                   "; --map-name gives another");
  return name;
}

// Writes the description to the --output file, or to standard output.
int write_description(Cli_Run& run, const Imported& imported, const std::string& map_name) {
  // The import has refused everything a description cannot hold: no warning comes.
  Export_Warnings warnings{run.messages(), imported.files.front()};
  Text_Sink sink;
  Export_Ini(imported.marks, {map_name, imported.files.front()}, warnings, sink);
  const std::string_view text = sink.text();
  // With --into, the map is replaced unless --output names another file.
  const auto& output = run.options().output ? run.options().output : run.options().into;
  if (!output || File_Names_Stdout(*output)) {
    Console_Out_Text(text);
    return run.finish(0);
  }
  if (const auto failure =
          File_Replace(File_Path(*output), {std::as_bytes(std::span(text))}, "the description")) {
    run.write_failed(*output, *failure);
    return run.finish(1);
  }
  return run.finish(0);
}

// Writes the review of the new marks (--review) to path; false after an error.
bool write_review(Cli_Run& run, const std::string& path,
                  const std::vector<Import_Review_Row>& review) {
  Text_Sink out;
  out += "status,number,file,line,name,x,y,like,like_name,px\r\n";
  for (const Import_Review_Row& row : review) {
    const Mark_Coord at = row.at;
    out += !row.twin ? "added" : row.number ? "near-duplicate kept" : "near-duplicate left out";
    out += ',';
    if (row.number) out.append_integer(static_cast<std::int64_t>(*row.number));
    out += ',';
    Export_Csv_Field(out, row.file);
    out += ',';
    out.append_integer(static_cast<std::int64_t>(row.line));
    out += ',';
    Export_Csv_Field(out, row.name);
    out += ',';
    out.append_integer(at.X);
    out += ',';
    out.append_integer(at.Y);
    out += ',';
    if (row.twin) {
      out.append_integer(static_cast<std::int64_t>(*row.twin));
      out += ',';
      Export_Csv_Field(out, row.twin_name);
      out += ',';
      std::array<char, 32> px{};
      std::snprintf(px.data(), px.size(), "%.1f", row.away);
      out += px.data();
    } else {
      out += ",,";
    }
    out += "\r\n";
  }
  const auto failure =
      File_Replace(File_Path(path), {std::as_bytes(std::span(out.text()))}, "the review");
  if (failure) run.write_failed(path, *failure);
  return !failure;
}

// The --columns pairs, FIELD=NAME apart by commas; an exit status of 2 when they cannot be read.
std::optional<int> columns_of(const Cli_Run& run, Import_Csv_Columns& columns) {
  const std::string given = run.options().columns.value_or("");
  for (std::size_t at = 0; at < given.size();) {
    const std::size_t end = std::min(given.find(',', at), given.size());
    const std::string pair = given.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = pair.find('=');
    const std::string_view field = Text_Trimmed(std::string_view(pair).substr(0, equals));
    const auto fields = Import_Fields();
    const auto known = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
      return Text_Ascii_Same(f.column, field);
    });
    if (equals == std::string::npos || known == fields.end() ||
        Text_Trimmed(pair.substr(equals + 1)).empty()) {
      return run.usage(
          "--columns takes FIELD=NAME pairs (FIELD one of X, Y, Name, Tel, Info, "
          "Lat, Lon), not '" +
          pair + "'");
    }
    columns.emplace_back(known->field, std::string(Text_Trimmed(pair.substr(equals + 1))));
  }
  return std::nullopt;
}

// The command line's own mistakes: an exit status of 2 when there is one.
std::optional<int> wrong_options(const Cli_Run& run) {
  const Parsed_Options& options = run.options();
  if (options.map_name.value_or("").find_first_of("\r\n") != std::string::npos) {
    return run.usage("--map-name must be one line");
  }
  const std::string encoding = options.encoding.value_or("");
  if (options.encoding && !Encoding_Known(encoding)) {
    return run.usage("unknown encoding '" + encoding + "'; known: " + Encoding_Names_Said(","));
  }
  std::vector<Cli_Input> inputs{{options.control.value_or(""), "the control file"},
                                {options.world.value_or(""), "the world file"},
                                {options.picture.value_or(""), "the map picture"},
                                {Cli_World_Beside(options).value_or(""), "the world file"}};
  for (const std::string& path : options.operands) inputs.push_back({path, "the file of marks"});
  if (Cli_Output_Is_Input(QRLFS_IMPORT_COMMAND, inputs, options.output)) return 2;
  return std::nullopt;
}

int import(int argc, char** argv) {
  Parsed_Options parsed;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_IMPORT_COMMAND, argc, argv, parsed)) {
    return *done;
  }
  Cli_Run run(QRLFS_IMPORT_COMMAND, std::move(parsed));
  const Parsed_Options& options = run.options();
  // With --into, the map's own description is read first, its marks in their places.
  std::vector<std::string> paths = options.operands;
  if (options.into) paths.insert(paths.begin(), *options.into);
  if (const auto wrong = wrong_options(run)) return *wrong;
  if ((options.near || options.keep_duplicates || options.review) && !options.into) {
    return run.usage("--near, --keep-duplicates and --review are for --into");
  }
  double near = 3;
  if (options.near) {
    const auto given = Cli_Number(*options.near);
    if (!given || *given < 0)
      return run.usage("--near takes a number of pixels, not '" + *options.near + "'");
    near = *given;
  }
  // The fields the author chose for the texts: a template that cannot be read is a usage error.
  const std::array<std::optional<std::string>, 3> given{options.name_field, options.tel_field,
                                                        options.info_field};
  std::string why;
  std::size_t which = 0;
  const auto chosen = Import_Text_Choice::parse(given, why, which);
  if (!chosen) {
    constexpr std::array<std::string_view, 3> kOptions{"--name", "--tel", "--info"};
    return run.usage(std::string(kOptions[which]) + " '" + *given[which] + "' " + why);
  }
  const Import_Text_Choice& choice = *chosen;
  Import_Csv_Columns columns;
  if (const auto wrong = columns_of(run, columns)) return *wrong;
  // The summary counts the messages of every file: it names the one, or the command.
  run.about(paths.size() == 1 ? paths.front() : std::string(QRLFS_IMPORT_COMMAND.name));
  Diagnostics& messages = run.messages();
  messages.put_warnings_first();
  std::optional<Placement> placement;
  if (Cli_Read_Placement(QRLFS_IMPORT_COMMAND, options, placement, messages) == 2) return 2;
  std::optional<Picture_Size> picture;
  if (options.picture) {
    if (const auto read = Cli_Read_Map_Picture(*options.picture, messages)) picture = read->size;
  }
  std::vector<File_Whole> inputs;
  std::size_t input_bytes = 0;
  for (const std::string& path : paths) {
    auto bytes = Cli_Read_Input(path);
    if (!bytes) {
      messages.add(path, std::nullopt, Severity::error, "unreadable",
                   std::string("cannot read: ") + std::strerror(errno));
    }
    input_bytes += bytes ? bytes->size : 0;
    inputs.push_back(std::move(bytes).value_or(File_Whole()));
  }
  if (run.failed()) return run.finish(1, true);
  Import_Builder into(paths.front(), messages, placement ? &*placement : nullptr, picture,
                      input_bytes);
  into.choose_texts(choice);
  into.list_lines(options.verbose);
  into.take_shapes({options.routes, options.centres});
  into.skip_unnamed(options.skip_unnamed);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) into.next_file(paths[i]);
    Import_File(inputs[i].bytes(), paths[i], {options.encoding, options.sheet, columns}, into);
  }
  Imported imported = into.finish();
  if (options.into && !run.failed()) {
    const auto existing = static_cast<std::size_t>(
        std::count_if(imported.sources.begin(), imported.sources.end(),
                      [](const Imported::Source& source) { return source.file == 0; }));
    Import_Merge_Counts counts;
    std::vector<Import_Review_Row> review;
    imported = Import_Merge(std::move(imported), existing, near, options.keep_duplicates, messages,
                            counts, options.review ? &review : nullptr);
    if (options.review && !write_review(run, *options.review, review)) {
      return run.finish(1, true);
    }
    // What the device will find changed: the map as the converter reads it against the result.
    Diagnostics unheard;  // the map's own slips were said when it was read as a source
    const std::optional<Marks> before = Cli_Read_Diff_Side(*options.into, unheard);
    const std::string changed = before ? "; against the map as it converts now: " +
                                             Diff_Summary(Diff_Marks(*before, imported.marks))
                                       : "";
    messages.add(*options.into, std::nullopt, Severity::note, "merged",
                 Diagnostics_Count(counts.kept, "mark") + " kept in their places, " +
                     std::to_string(counts.added) + " added after them, " +
                     Diagnostics_Count(counts.skipped, "near-duplicate") + " left out" + changed);
  }
  const std::string map_name = run.failed() ? "" : map_name_of(imported, options, messages);
  if (run.failed()) return run.finish(1, true);
  run.summarise();
  return write_description(run, imported, map_name);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs-import", import, argc, argv);
}
