/*
 * Gives a fuzz run its files on disk, clean global tables and a way to stop. The first call for
 * the scratch directory sweeps out dead runs' directories, makes a new one and silences stdout;
 * later calls return the same path. Failures here end in the same abort as a real finding,
 * reported on stderr, which stays open.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference/front.h"
#include "ini/io_ini.h"
#include "map/map.h"

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    // libFuzzer ends a run with _Exit, past any cleanup of ours: each run
    // removes what earlier runs, no longer alive, left (their pid is in the name).
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("qrlfs-fuzz-")) continue;
      // The prefix is 11 characters long, so "qrlfs-fuzz-123-abcdef" gives "123".
      const std::string pid = name.substr(11, name.find('-', 11) - 11);
      if (!std::filesystem::exists("/proc/" + pid)) std::filesystem::remove_all(entry, ignored);
    }
    std::string pattern =
        (base / ("qrlfs-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) finding("cannot make a scratch directory");
    // The commands' progress lines would drown libFuzzer's own.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) finding("cannot silence stdout");
    return std::filesystem::path(pattern);
  }();
  return dir;
}

void write_input(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  const File file = File_Open(path, "wb");
  if (!file || std::fwrite(data, 1, size, file.get()) != size) finding("cannot write the input");
}

void reset_tables() {
  // Taken before MAP_GeoMark_ID is zeroed below, since it sets how far to clear: an ID of 5 clears
  // 7 entries, capped at the table's size.
  const std::size_t used = std::min<std::size_t>(MAP_GeoMark_ID + 2, MAX_GEOMARK);
  std::fill_n(Mark.begin(), used, Mark_Coord{});
  std::fill_n(MarkInfo.begin(), used, Mark_Text{});
  MyMap = {};
  MAP_GeoMark_ID = 0;
  onError = false;
}

void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}
