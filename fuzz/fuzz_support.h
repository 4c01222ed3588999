// fuzz_support.h - what the fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// A directory of this process's own, on tmpfs when there is one (a fsync
// there is free). The dump's listing lands in the current directory, so run
// the mark file target from a scratch directory of its own.
const std::filesystem::path& scratch_dir();

// Writes the input to path as it stands.
void write_input(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// Clears the map tables as far as a load can have written them.
void reset_tables();

// Reports a finding and aborts, so that libFuzzer saves the input.
[[noreturn]] void finding(const char* what);
