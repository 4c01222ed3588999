// mark_input.h - the marks qrlfs-dump reads: a mark file, or for --diff a
// mark file or a description.
#pragma once

#include <optional>
#include <string>

#include "io/diagnostics.h"
#include "markfile/qrlfs_file.h"

// What is off in a loaded mark file, whatever the format: a field without
// the NUL that ends it (read as the device reads it), bytes after the last
// record, header bytes that should be zero. Warnings, so that --strict fails.
void Cli_Report_Damage(const QRLFS_Dump& loaded, const std::string& path, Diagnostics& messages);

// The marks at path, one side of a diff: a mark file's (what is off in it a
// warning, as above), or those qrlfs would write from a description, read
// through the same loader, writing nothing. nullopt, with its error in
// messages, when it is neither or cannot be read.
std::optional<Marks> Cli_Read_Diff_Side(const std::string& path, Diagnostics& messages);
