// diff_formats.h - what changed between two versions of a map, written out.
//
// text: lines for people, a summary first, then one line a change
//   ("moved   mark 3: "Inn" from 10,20 to 15,25, 7.07 away") and one a
//   range of renumbered marks ("marks 18–40 are now 19–41").
// json: for tools,
//   {"old": FILE, "new": FILE, "same": N,
//    "changes": [{"kind": "added"|"removed"|"moved"|"changed",
//                 "old": INDEX|null, "new": INDEX|null,
//                 "mark": {...}             added and removed: the mark
//                 "from": {"x", "y"}, "to": {"x", "y}, "distance": D   moved
//                 "fields": {"name": {"old", "new"}, ...}}, ...],  changed
//    "shifts": [{"old": [FIRST, LAST], "new": [FIRST, LAST]}, ...]}
// html: the map page of the newer marks with the changes drawn on it.
#pragma once

#include <string>

#include "diff/mark_diff.h"
#include "export/export.h"

struct Diff_Sides {
  const Marks& old_marks;
  const Marks& new_marks;
  std::string old_name, new_name;  // the files as the command line gave them
};

// The diff in one line: "2 added, 0 removed, 1 moved, 0 changed, 40 the same".
std::string Diff_Summary(const Mark_Diff& diff);

// Each appends the diff to out; json and html warn of each text that is not
// UTF-8, on its own file.
void Diff_Text(const Mark_Diff& diff, const Diff_Sides& sides, Text_Sink& out);
void Diff_Json(const Mark_Diff& diff, const Diff_Sides& sides, Diagnostics& messages,
               Text_Sink& out);
void Diff_Html(const Mark_Diff& diff, const Diff_Sides& sides, Export_Options options,
               Export_Warnings& warnings, Text_Sink& out);
