// tempfile_names.h - the hidden names of temporary files, and sweeping the
// ones that killed runs left.
//
// A temporary file is named ".qrlfs-<host>-<pid>-<random>", followed by
// "~<size>~<hash>~<target>" when that fits in a name: a SIGKILL, a power cut
// or a pulled card between naming it and renaming it over the target leaves
// it behind, and on a card nobody looks. The run that writes it holds a lock
// on it (flock) for as long as it lives, so that a later run tells a file
// whose run is gone from one that a live run still writes; where the file
// system gives no locks, or the file is another host's, only a file older
// than any run takes counts as gone. What the name records lets a later run
// tell a complete file from a torn one, and finish its replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What a temporary file is to become: its target's name in the same
// directory, its size and the hash of its bytes (Temp_Hash). An empty
// target records nothing.
struct Temp_Record {
  std::string target;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
};

// The hash a record keeps: FNV-1a over bytes, going on from hash (start with
// TEMP_HASH_START).
inline constexpr std::uint64_t TEMP_HASH_START = 0xcbf29ce484222325ULL;
std::uint64_t Temp_Hash(std::uint64_t hash, std::span<const std::byte> bytes);

// A fresh hidden name for this process in dir, its random part before the
// record (none, where the record does not fit in a name).
std::filesystem::path Temp_Name(const std::filesystem::path& dir, const Temp_Record& record = {});

// The same with "XXXXXX" as its random part, for mkostemps, which takes the
// length of what follows it (suffix_length).
std::string Temp_Name_Pattern(const std::filesystem::path& dir, const Temp_Record& record,
                              int& suffix_length);

// The host and process a hidden name (a file name, no directory) carries;
// nullopt for a name of another form.
struct Temp_Owner {
  std::string host;
  unsigned long pid;
};
std::optional<Temp_Owner> Temp_Name_Owner(std::string_view name);

// The record a hidden name carries; nullopt when it carries none.
std::optional<Temp_Record> Temp_Name_Record(std::string_view name);

// What the sweep does with a hidden file left by a run that is gone, whose
// name records what it was to become: true when it finished the
// replacement (and removed the file); given the file, its record, and a
// descriptor that reads it.
using Temp_Finish = std::function<bool(const std::filesystem::path&, const Temp_Record&, int)>;

// What a sweep did.
struct Temp_Swept {
  std::size_t finished = 0, removed = 0;
};

// Removes the hidden files in dir that runs left and that no live run
// holds, after finish (when given) had the chance to complete those whose
// names record their replacement. Failures are ignored: sweeping is a
// courtesy, never a reason to fail.
Temp_Swept Temp_Sweep(const std::filesystem::path& dir, const Temp_Finish& finish = {});
