// qrlfs-import - builds a map description from a spreadsheet's CSV export.
//
//   qrlfs-import [OPTIONS] <marks.csv>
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
#include "import/csv_import.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/encoding.h"
#include "io/file.h"
#include "io/replace_file.h"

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

int import(int argc, char** argv) {
  Parsed_Options options;
  if (const auto done = Cli_Parse_Command_Line(QRLFS_IMPORT_COMMAND, argc, argv, options))
    return *done;
  const std::string map_name = options.map_name.value_or("");
  if (map_name.find_first_of("\r\n") != std::string::npos) {
    Console_Error_Line("qrlfs-import: --map-name must be one line");
    return 2;
  }
  const std::string encoding = options.encoding.value_or("");
  if (options.encoding && !Encoding_Known(encoding)) {
    Console_Error_Line("qrlfs-import: unknown encoding '" + encoding +
                       "'; known: windows-1252, iso-8859-1, iso-8859-15, utf-16");
    return 2;
  }
  const std::string path = options.operands.front();
  const auto& output = options.output;
  if (output && !File_Names_Stdout(*output) &&
      Cli_Output_Is_Input(QRLFS_IMPORT_COMMAND, path, *output, "the CSV file")) {
    return 2;
  }
  Diagnostics messages;
  Cli_Ignore_Extra_Operands(QRLFS_IMPORT_COMMAND, options, "one CSV file a run", messages);
  const auto bytes = read_input(path);
  if (!bytes) {
    messages.add(path, std::nullopt, Severity::error, "unreadable",
                 std::string("cannot read: ") + std::strerror(errno));
    messages.print();
    return Console_Finish("qrlfs-import", 1);
  }
  const Marks marks = Import_Csv(*bytes, path, messages, encoding).marks;
  messages.print();
  messages.print_summary(path);
  if (messages.fails(false)) return Console_Finish("qrlfs-import", 1);

  // The import has refused everything a description cannot hold: no warning comes.
  Export_Warnings warnings{messages, path};
  const Huge_String text = Export_Ini(marks, {map_name, path}, warnings);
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

}  // namespace

int main(int argc, char** argv) {
  return Cli_Run_Command("qrlfs-import", import, argc, argv);
}
