// tempfile_names.h - the hidden names of temporary files, and sweeping the
// ones that killed runs left.
//
// A temporary file is named ".qrlfs-<host>-<pid>-<random>": a SIGKILL (or a
// power cut) between naming it and renaming it over the target leaves it
// behind, and on a card nobody looks. The host and the process in its name
// let a later run on the same host tell a file whose process is gone, and so
// can be removed, from one that a live run still writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A fresh hidden name for this process in dir, its last part random.
std::filesystem::path Temp_Name(const std::filesystem::path& dir);

// The same with "XXXXXX" as its last part, for mkstemp.
std::string Temp_Name_Pattern(const std::filesystem::path& dir);

// The host and process a hidden name (a file name, no directory) carries;
// nullopt for a name of another form.
struct Temp_Owner {
  std::string host;
  unsigned long pid;
};
std::optional<Temp_Owner> Temp_Name_Owner(std::string_view name);

// Removes the hidden files in dir that a run on this host left and whose
// process is gone; never a file of a live process or of another host.
// Failures are ignored: sweeping is a courtesy, never a reason to fail.
void Temp_Sweep(const std::filesystem::path& dir);
