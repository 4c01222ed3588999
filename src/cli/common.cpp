/*
 * Carries what the commands share around their own work: start-up, the command line, and checks on
 * operands, outputs and map pictures. Cli_Run_Command runs a command's body and turns a
 * std::exception into exit status 1. Cli_Parse_Command_Line returns a status when the run is
 * already over and nullopt when the body should go on with the parsed options. The picture readers
 * use nullopt in opposite senses: Cli_Read_Picture returns the error text or nullopt on success,
 * while Cli_Read_Map_Picture reports that text and returns nullopt on failure.
 */
#include "cli/common.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "export/export.h"
#include "io/console.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/tempfile.h"

namespace {

// The largest map picture a page carries: a floor plan or a town map at print quality is
// a few MiB, and the page holds it once more in base64.
constexpr std::size_t kPictureMax = 32 << 20;

}  // namespace

int Cli_Run_Command(std::string_view name, int (*body)(int, char**), int argc, char** argv) {
  Console_Start(argc, argv);
  Temp_File_Install_Handlers();
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    Console_Error_Line(std::string(name) + ": error: " + e.what());
    return 1;
  }
}

std::optional<int> Cli_Parse_Command_Line(const Command& command, int argc, char** argv,
                                          Parsed_Options& parsed) {
  const std::string name(command.name);
  parsed = Cli_Parse_Options(command, argc, argv);
  std::vector<std::string> operands;
  // One operand may expand to several names, so the test for a missing operand below looks at the
  // expanded list.
  for (const std::string& operand : parsed.operands) {
    for (std::string& named : File_Operands(operand)) operands.push_back(std::move(named));
  }
  parsed.operands = std::move(operands);
  // An error comes before help and version, so a mistyped option beside --help still gives status
  // 2.
  if (!parsed.error.empty()) {
    return Cli_Usage_Error(command, parsed.error + "; see '" + name + " --help'");
  }
  if (parsed.help) {
    Console_Out(Cli_Help_Text(command));
    return Console_Finish(name, 0);
  }
  if (parsed.version) {
    Console_Out(name + " " QRLFS_VERSION "\n");
    return Console_Finish(name, 0);
  }
  if (parsed.operands.empty()) {
    Console_Error_Line("usage: " + name + " [OPTIONS] " + std::string(command.operands) +
                       " (see '" + name + " --help')");
    return 2;
  }
  return std::nullopt;
}

std::optional<double> Cli_Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one finite number: "12.5" passes, while "", " 3", "+3", "12px", "inf"
  // and "1e999" give nullopt.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

int Cli_Usage_Error(const Command& command, std::string_view text) {
  Console_Error_Line(std::string(command.name) + ": error: " + std::string(text));
  return 2;
}

void Cli_Ignore_Extra_Operands(const Command& command, const Parsed_Options& parsed,
                               std::string_view why, Diagnostics& messages) {
  // Operand 0 is the one in use, so the warnings start at 1.
  for (std::size_t i = 1; i < parsed.operands.size(); ++i) {
    messages.add(command.name, std::nullopt, Severity::warning, "extra arguments",
                 "ignoring the extra argument '" + parsed.operands[i] + "': " + std::string(why));
  }
  messages.print();
}

bool Cli_Output_Is_Input(const Command& command, const std::vector<Cli_Input>& inputs,
                         const std::optional<std::string>& output) {
  const bool to_stdout = !output || File_Names_Stdout(*output);
  for (const Cli_Input& input : inputs) {
    if (input.path.empty()) continue;
    const std::filesystem::path path = File_Path(input.path);
    // Standard output carries the report when it carries no output.
    const bool over_stdout = File_Is_Stdout(path);
    // When the output is standard output, to_stdout ends the test before *output is read, which
    // may hold no value.
    if (!over_stdout && (to_stdout || !File_Same(path, File_Path(*output)))) continue;
    const std::string named =
        over_stdout ? "standard output (" + input.path + ")" : "the output " + *output;
    Console_Error_Line(std::string(command.name) + ": error: " + named + " is " +
                       std::string(input.what) + " itself");
    return true;
  }
  return false;
}

std::optional<std::string> Cli_Read_Picture(const std::filesystem::path& path, std::string& bytes,
                                            std::optional<std::string>& type) {
  const File file = File_Open(path, "rb");
  // Eight bytes, the length of a PNG signature, are read first to tell the type before the rest is
  // loaded.
  if (!file || !File_Read_Some(file.get(), 8, bytes)) {
    return std::string("cannot open the map picture: ") + std::strerror(errno);
  }
  type = Export_Picture_Type(bytes);
  if (!type) return "the map picture is no PNG or JPEG file";
  const auto too_large = [] {
    return "the map picture is larger than " + std::to_string(kPictureMax >> 20) + " MiB";
  };
  // A regular file that is too large is refused by its size, unread; input without such a size is
  // caught by the limit below.
  if (const auto size = File_Regular_Size(file.get()); size && *size > kPictureMax) {
    return too_large();
  }
  // Asks for one byte beyond the limit, so that exactly 33554432 bytes pass and 33554433 are seen
  // as too many.
  if (!File_Read_Some(file.get(), kPictureMax + 1 - bytes.size(), bytes)) {
    return std::string("cannot read the map picture: ") + std::strerror(errno);
  }
  if (bytes.size() > kPictureMax) return too_large();
  return std::nullopt;
}

std::optional<Cli_Picture> Cli_Read_Map_Picture(const std::string& file, Diagnostics& messages) {
  Cli_Picture picture;
  std::optional<std::string> type;
  const auto refused = Cli_Read_Picture(File_Path(file), picture.bytes, type);
  // The size is looked for only in a picture that was read, so a missing size without a refusal
  // means an unusable header.
  const auto size = refused ? std::nullopt : Place_Picture_Size(picture.bytes);
  if (!size) {
    messages.add(file, std::nullopt, Severity::error, "picture",
                 refused.value_or("the map picture's header is cut short"));
    return std::nullopt;
  }
  picture.type = type.value_or("");
  picture.size = *size;
  return picture;
}
