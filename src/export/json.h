// json.h - the marks for scripts.
//
//   {"marks": [{"index": 0, "x": 10, "y": -4, "name": "...", "tel": "...",
//               "info": "..."}, ...]}
//
// A text that is not valid UTF-8 is written with U+FFFD in place of the bad
// bytes, with a warning.
#pragma once

#include <span>
#include <string>

#include "export/export.h"

void Export_Json(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                 Text_Sink& out);
