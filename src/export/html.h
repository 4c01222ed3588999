// html.h - the marks drawn as a map in one self-contained web page.
//
// The page loads nothing from the network. Every mark is a dot at its X/Y
// (and an element carrying data-mark="<index>"), the same scale on both axes
// and Y growing downward; the plot zooms and pans; a table of all marks with
// a search box and a list of marks sharing a position or a name follow
// (html_page.h). Texts reach the page as JSON data and are shown as text; a
// text that is not valid UTF-8 shows U+FFFD, with a warning.
#pragma once

#include <span>
#include <string>

#include "export/export.h"

void Export_Html(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                 Text_Sink& out);
