/*
 * Reads a whole input file into memory under a size cap, and turns a control-point or world file
 * into the placement of the map picture. The placement reader loads its file through that same
 * capped reader, then hands the bytes to the importer for the option given. Wrong options end the
 * call before any file is opened, whereas a file that cannot be used leaves its reasons in the
 * messages and gives status 1.
 */
#include "cli/placement.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/common.h"
#include "import/control_points.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/file.h"

std::optional<Huge_String> Cli_Read_Input(const std::string& path) {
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
    // Tested after each chunk, because the size told above is only a hint: at most one chunk of
    // 65536 bytes beyond the limit is ever held.
    if (bytes.size() > INI_FILE_MAX) {
      errno = EFBIG;
      return std::nullopt;
    }
  }
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return bytes;
}

std::optional<int> Cli_Read_Placement(const Command& command, const Parsed_Options& options,
                                      std::optional<Placement>& placement, Diagnostics& messages) {
  const std::string crs = options.world_crs.value_or("EPSG:3857");
  std::string usage;
  if (options.control && options.world)
    usage = "--control and --world both place the marks: give one";
  // Each later check overwrites usage, so of several mistakes the last one found is reported.
  if (options.world_crs && !options.world) usage = "--world-crs is for --world";
  if (crs != "EPSG:3857" && crs != "EPSG:4326") {
    usage = "--world-crs takes EPSG:3857 or EPSG:4326, not '" + crs + "'";
  }
  if (!usage.empty()) return Cli_Usage_Error(command, usage);
  const auto& file = options.control ? options.control : options.world;
  if (!file) return std::nullopt;
  const auto bytes = Cli_Read_Input(*file);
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
