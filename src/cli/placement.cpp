/*
 * Works out where the map picture lies from the command line's options. The options are checked
 * first, and a usage error returns before any file is read. Then one file is chosen, a control or
 * world file that was given or a world file found beside the picture, read whole and passed to its
 * importer. The result comes back through placement, while the return value is set only when the
 * command should stop.
 */
#include "cli/placement.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/common.h"
#include "import/control_points.h"
#include "import/csv_cells.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/file.h"
#include "io/utf8.h"

std::optional<File_Whole> Cli_Read_Input(const std::string& path) {
  return File_Read_Whole(File_Path(path), INI_FILE_MAX);
}

std::optional<std::string> Cli_World_Beside(const Parsed_Options& options) {
  if (options.control || options.world || !options.picture) return std::nullopt;
  const std::string& picture = *options.picture;
  const std::size_t dot = picture.rfind('.');
  const std::size_t slash = picture.find_last_of("/\\");
  // A dot before the last separator belongs to a folder, not to an extension: "maps.v2/plan" has
  // its dot at 4 and its slash at 7, so nothing is looked for.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  const std::string stem = picture.substr(0, dot);
  std::string type = Text_Ascii_Lower(picture.substr(dot + 1));
  const bool jpeg = type == "jpg" || type == "jpeg";
  // The first name that exists wins, so the order of the suffixes is their precedence. For
  // plan.png the search goes plan.pgw, plan.PGW, plan.pngw and so on; a type that is not JPEG uses
  // the PNG list.
  for (const std::string_view suffix :
       jpeg ? std::array<std::string_view, 3>{"jgw", "jpgw", "wld"}
            : std::array<std::string_view, 3>{"pgw", "pngw", "wld"}) {
    for (const bool upper : {false, true}) {
      std::string name = stem + "." + std::string(suffix);
      if (upper) {
        // Starts after the dot, so the stem keeps its case. The arithmetic holds only for the
        // letters a to z, which is all the suffixes contain.
        for (std::size_t k = stem.size() + 1; k < name.size(); ++k) {
          name[k] = static_cast<char>(name[k] - 'a' + 'A');
        }
      }
      std::error_code failed;
      // With the error code, a name that cannot be looked up counts as not found instead of
      // throwing.
      if (std::filesystem::is_regular_file(File_Path(name), failed)) return name;
    }
  }
  return std::nullopt;
}

std::optional<int> Cli_Read_Placement(const Command& command, const Parsed_Options& options,
                                      std::optional<Placement>& placement, Diagnostics& messages,
                                      std::vector<Control_Judged>* judged) {
  const std::string crs = options.world_crs.value_or("EPSG:3857");
  Control_Options fitting;
  // Holds one text, and a later check overwrites an earlier one: a misspelt --transform without
  // --control is reported as being for --control.
  std::string usage;
  if (options.transform) {
    fitting.kind = Warp_Kind_Named(*options.transform);
    if (!fitting.kind) {
      std::string kinds;
      for (const Warp_Kind_Info& info : Warp_Kinds()) {
        // Joins the names with commas and puts " or " before the last, so three kinds read "a, b
        // or c".
        kinds += (kinds.empty()                           ? ""
                  : info.kind == Warp_Kinds().back().kind ? " or "
                                                          : ", ") +
                 std::string(info.name);
      }
      usage = "--transform takes " + kinds + ", not '" + *options.transform + "'";
    }
  }
  if (options.max_rms) {
    const auto value = Csv_Decimal(*options.max_rms);
    // Written as !(x > 0) so that NaN is refused along with zero and negative numbers.
    if (!value || !(*value > 0) || !std::isfinite(*value)) {
      usage = "--max-rms takes a number of pixels above 0, not '" + *options.max_rms + "'";
    }
    // The 0 is used only when usage is already set, so it never reaches the fit.
    fitting.max_rms = value.value_or(0);
  }
  if ((options.transform || options.max_rms) && !options.control) {
    usage = std::string(options.transform ? "--transform" : "--max-rms") + " is for --control";
  }
  if (options.control && options.world)
    usage = "--control and --world both place the marks: give one";
  // --picture is enough here, because a world file may yet be found beside it.
  if (options.world_crs && !options.world && !options.picture) {
    usage = "--world-crs is for --world";
  }
  if (crs != "EPSG:3857" && crs != "EPSG:4326") {
    usage = "--world-crs takes EPSG:3857 or EPSG:4326, not '" + crs + "'";
  }
  if (!usage.empty()) return Cli_Usage_Error(command, usage);
  std::optional<std::string> world = options.world;
  // Finds nothing when --control or --world was given, so it cannot displace the user's own
  // choice.
  if (const auto beside = Cli_World_Beside(options)) {
    world = beside;
    messages.add(*world, std::nullopt, Severity::note, "world file",
                 "the world file beside the picture places the marks (" + crs + ")");
  }
  const auto& file = options.control ? options.control : world;
  // Nothing to place by is no failure: the command goes on, with placement left as it was.
  if (!file) return std::nullopt;
  const auto bytes = Cli_Read_Input(*file);
  if (!bytes) {
    messages.add(*file, std::nullopt, Severity::error, "unreadable",
                 std::string("cannot read: ") + std::strerror(errno));
  } else if (options.control) {
    if (const auto set = Import_Control_Points(bytes->bytes(), *file, messages)) {
      placement = Import_Fit_Control(*set, fitting, *file, messages, judged);
    }
  } else {
    placement = Import_World_File(bytes->bytes(),
                                  crs == "EPSG:4326" ? Place_Plane::degrees : Place_Plane::mercator,
                                  *file, messages);
  }
  // An empty placement is the only sign of failure, whether in reading, importing or fitting, so
  // the caller must pass it in empty.
  return placement ? std::nullopt : std::optional(1);
}
