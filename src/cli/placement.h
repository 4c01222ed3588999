// placement.h - what the commands read besides their main input: a file
// of marks or of control points whole, and where the map picture lies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "import/control_points.h"
#include "io/diagnostics.h"
#include "io/file.h"
#include "place/place.h"

// The whole file, or nullopt (errno set) when it cannot be read or is larger than INI_FILE_MAX.
std::optional<File_Whole> Cli_Read_Input(const std::string& path);

// The world file beside the --picture (plan.pgw, plan.pngw or plan.wld for
// plan.png; .jgw, .jpgw or .wld for a JPEG), when neither --control nor
// --world is given and there is one.
std::optional<std::string> Cli_World_Beside(const Parsed_Options& options);

// The placement --control or --world gives (none without them; with
// --picture, a world file found beside it): an exit status when the options
// are wrong (2, said on standard error) or the file is refused (1, with its
// messages). judged, when given, gets the control points as judged.
std::optional<int> Cli_Read_Placement(const Command& command, const Parsed_Options& options,
                                      std::optional<Placement>& placement, Diagnostics& messages,
                                      std::vector<Control_Judged>* judged = nullptr);
