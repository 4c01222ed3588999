// file.h - files named by UTF-8 names, on every system.
//
// Names are UTF-8 throughout the program. On Windows a std::filesystem::path
// made from a narrow string would read it in the code page, so every name
// that comes from a user becomes a path through File_Path, and goes back
// into a message through File_Name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/huge_pages.h"

// A file handle that closes itself.
struct File_Closer {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, File_Closer>;

// The path a UTF-8 name stands for.
std::filesystem::path File_Path(std::string_view name);

// A path as UTF-8, for messages and for names built from it.
std::string File_Name(const std::filesystem::path& path);

// What a command-line operand names. On Windows, where no shell expands
// wildcards, an operand whose last part holds '*' or '?' names the entries
// of its folder that match it (in any case, '*' any run of characters, '?'
// one), sorted by name, each spelt with the folder as the operand typed it;
// one that matches nothing, and any other operand, names itself. Elsewhere
// the shell has done this, and every operand names itself.
std::vector<std::string> File_Operands(const std::string& operand);

// Opens path with an fopen mode; null when it cannot be opened (errno says why).
File File_Open(const std::filesystem::path& path, const char* mode);

// Appends up to count bytes of file (fewer at its end) to out; false, with
// the system's errno, when reading fails.
bool File_Read_Some(std::FILE* file, std::size_t count, std::string& out);

// A file's bytes, read whole into a region of their own: the bytes, then
// zeros to the region's end.
struct File_Whole {
  Huge_Buffer region;
  std::size_t size = 0;
  std::string_view bytes() const { return {region.data(), size}; }
};

// Reads the file at path whole into one region, sized from the file where
// it tells its size, so that the bytes are read straight in and never
// copied or zero-filled first. region_size(capacity), when given, is the
// size of a region for capacity bytes (at least that), for a reader that
// keeps tables right behind them. nullopt (errno set) when the file cannot
// be opened or read, with EFBIG when it holds more than limit bytes.
std::optional<File_Whole> File_Read_Whole(
    const std::filesystem::path& path, std::size_t limit,
    const std::function<std::size_t(std::size_t capacity)>& region_size = nullptr);

// The length of the regular file open as file; nullopt for a pipe, a device
// or a terminal, whose length shows only by reading it.
std::optional<std::uint64_t> File_Regular_Size(std::FILE* file);

// True when the names a and b reach one file: the same file by identity, or
// one name in one directory as the file system there compares names (a
// card's FAT or exFAT folds case, and may give one file two numbers). One
// name in one directory is one file whether it exists yet or not.
bool File_Same(const std::filesystem::path& a, const std::filesystem::path& b);

// True when path names the regular file standard output writes to
// (1<>FILE, >>FILE), by identity.
bool File_Is_Stdout(const std::filesystem::path& path);

#ifndef _WIN32
// True when path names the file open as fd: the same device and inode.
bool File_Is_Open_As(const std::filesystem::path& path, int fd);
#endif
