// qrlfs-import - builds a map description from a spreadsheet's CSV export, or
// from the points of a GeoJSON, GPX or KML file.
//
//   qrlfs-import [OPTIONS] <marks>
//
// Writes the description to standard output, or to the --output file, which
// it replaces safely. Any error writes nothing. Options and exit statuses:
// cli/commands.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/common.h"
#include "export/ini.h"
#include "import/control_points.h"
#include "import/csv_import.h"
#include "import/geojson_import.h"
#include "import/placing.h"
#include "import/source_kind.h"
#include "import/xml_import.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/encoding.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "place/picture.h"
#include "place/place.h"

namespace {

// The whole file, or nullopt (errno set) when it cannot be read or is larger than INI_FILE_MAX.
std::optional<Huge_String> read_input(const std::string& path) {
  const File file = File_Open(File_Path(path), "rb");
  if (!file) return std::nullopt;
  Huge_String bytes;
  // Sized from the file where it tells its size, so that the text is held once, not grown.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0)
      bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(size), INI_FILE_MAX) + 1);
    std::rewind(file.get());
  }
  std::array<char, 65536> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    bytes.append(chunk.data(), got);
    if (bytes.size() > INI_FILE_MAX) {
      errno = EFBIG;
      return std::nullopt;
    }
  }
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return bytes;
}

// The marks of the file at path, read by the reader its content asks for.
Imported read_marks(std::string_view bytes, const std::string& path, const Parsed_Options& options,
                    Diagnostics& messages) {
  const Import_Kind kind = Import_Kind_Of(bytes, path);
  if (kind != Import_Kind::csv && options.encoding) {
    messages.add(path, std::nullopt, Severity::warning, "encoding",
                 "--encoding is for CSV files: a " + std::string(Import_Kind_Name(kind)) +
                     " file says its own");
  }
  switch (kind) {
    case Import_Kind::geojson:
      return Import_Geojson(bytes, path, messages);
    case Import_Kind::gpx:
      return Import_Gpx(bytes, path, messages);
    case Import_Kind::kml:
      return Import_Kml(bytes, path, messages);
    case Import_Kind::csv:
      break;
  }
  return Import_Csv(bytes, path, messages, options.encoding.value_or(""));
}

// The placement --control or --world gives (none without them): an exit
// status when the options are wrong (2) or the file is refused (1, with its
// messages).
std::optional<int> read_placement(const Parsed_Options& options,
                                  std::optional<Placement>& placement, Diagnostics& messages) {
  const std::string crs = options.world_crs.value_or("EPSG:3857");
  std::string usage;
  if (options.control && options.world)
    usage = "--control and --world both place the marks: give one";
  if (options.world_crs && !options.world) usage = "--world-crs is for --world";
  if (crs != "EPSG:3857" && crs != "EPSG:4326") {
    usage = "--world-crs takes EPSG:3857 or EPSG:4326, not '" + crs + "'";
  }
  if (!usage.empty()) {
    Console_Error_Line("qrlfs-import: " + usage);
    return 2;
  }
  const auto& file = options.control ? options.control : options.world;
  if (!file) return std::nullopt;
  const auto bytes = read_input(*file);
  if (!bytes) {
    messages.add(*file, std::nullopt, Severity::error, "unreadable",
                 std::string("cannot read: ") + std::strerror(errno));
  } else if (options.control) {
    if (const auto set = Import_Control_Points(*bytes, *file, messages)) {
      placement = Import_Fit_Control(*set, *file, messages);
    }
  } else {
    placement = Import_World_File(
        *bytes, crs == "EPSG:4326" ? Place_Plane::degrees : Place_Plane::mercator, *file, messages);
  }
  return placement ? std::nullopt : std::optional(1);
}

// The size of the --picture; nullopt, with an error, when it cannot be read.
std::optional<Picture_Size> read_picture_size(const std::string& file, Diagnostics& messages) {
  std::string bytes;
  std::optional<std::string> type;
  auto refused = Cli_Read_Picture(File_Path(file), bytes, type);
  const auto size = refused ? std::nullopt : Place_Picture_Size(bytes);
  if (!size) {
    messages.add(file, std::nullopt, Severity::error, "picture",
                 refused.value_or("the map picture's header is cut short"));
  }
  return size;
}

// Puts the marks on the picture and checks them against it.
void place_marks(Imported& imported, const std::optional<Placement>& placement,
                 const std::optional<Picture_Size>& picture, const std::string& path,
                 Diagnostics& messages) {
  if (!imported.geo.empty() && !placement) {
    messages.add(path, std::nullopt, Severity::error, "no placement",
                 "the marks are given by latitude and longitude: name the map picture's control "
                 "points with --control, or its world file with --world, to place them on it");
    return;
  }
  if (imported.geo.empty() && placement) {
    messages.add(path, std::nullopt, Severity::warning, "no placement",
                 "the marks are given as X and Y: --control or --world places nothing");
  }
  if (placement && !imported.geo.empty()) Import_Place(imported, *placement, path, messages);
  if (picture && !messages.fails(false)) {
    Import_Check_Picture(imported, placement ? &*placement : nullptr, *picture, path, messages);
  }
  Import_Check_Cut_Names(imported, path, messages);
}

// Writes the description to the --output file, or to standard output.
int write_description(const Imported& imported, const Parsed_Options& options,
                      const std::string& path, Diagnostics& messages) {
  // The import has refused everything a description cannot hold: no warning comes.
  Export_Warnings warnings{messages, path};
  const Huge_String text =
      Export_Ini(imported.marks, {options.map_name.value_or(""), path}, warnings);
  const auto& output = options.output;
  if (!output || File_Names_Stdout(*output)) {
    Console_Out_Text(text);
    return Console_Finish("qrlfs-import", 0);
  }
  if (const auto failure =
          File_Replace(File_Path(*output), {std::as_bytes(std::span(text))}, "the description")) {
    messages.add(*output, std::nullopt, Severity::error, "write",
                 failure->what + ": " + std::strerror(failure->error));
    messages.print();
    return Console_Finish("qrlfs-import", 1);
  }
  return Console_Finish("qrlfs-import", 0);
}

// The command line's own mistakes: an exit status of 2 when there is one.
std::optional<int> wrong_options(const Parsed_Options& options, const std::string& path) {
  if (options.map_name.value_or("").find_first_of("\r\n") != std::string::npos) {
    Console_Error_Line("qrlfs-import: --map-name must be one line");
    return 2;
  }
  const std::string encoding = options.encoding.value_or("");
  if (options.encoding && !Encoding_Known(encoding)) {
    Console_Error_Line("qrlfs-import: unknown encoding '" + encoding +
                       "'; known: windows-1252, iso-8859-1, iso-8859-15, utf-16");
    return 2;
  }
  const auto& output = options.output;
  if (output && !File_Names_Stdout(*output) &&
      Cli_Output_Is_Input(QRLFS_IMPORT_COMMAND, path, *output, "the CSV file")) {
    return 2;
  }
  return std::nullopt;
}

int import(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_IMPORT_COMMAND, argc, argv, options))
    return *done;
  const std::string path = options.operands.front();
  if (const auto wrong = wrong_options(options, path)) return *wrong;
  Diagnostics messages;
  Cli_Ignore_Extra_Operands(QRLFS_IMPORT_COMMAND, options, "one file of marks a run", messages);
  std::optional<Placement> placement;
  const auto refused = read_placement(options, placement, messages);
  if (refused == 2) return 2;
  const auto picture =
      options.picture ? read_picture_size(*options.picture, messages) : std::nullopt;
  const auto bytes = read_input(path);
  if (!bytes) {
    messages.add(path, std::nullopt, Severity::error, "unreadable",
                 std::string("cannot read: ") + std::strerror(errno));
  }
  if (!bytes || messages.fails(false)) {
    messages.print();
    return Console_Finish("qrlfs-import", 1);
  }
  Imported imported = read_marks(*bytes, path, options, messages);
  if (!messages.fails(false)) place_marks(imported, placement, picture, path, messages);
  messages.print();
  messages.print_summary(path);
  if (messages.fails(false)) return Console_Finish("qrlfs-import", 1);
  return write_description(imported, options, path, messages);
}

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs-import", import, argc, argv);
}
