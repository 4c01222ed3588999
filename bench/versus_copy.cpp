// Whole-process time of converting the largest map against copying its
// description durably, both measured in the same run.
//
//   qrlfs-versus-copy QRLFS FLOOR [RUNS]
//
// Writes an 8160-mark description to a temporary directory, then runs, RUNS
// times and interleaved so that all see the same machine:
//   QRLFS map.ini                                 (read, load, write, fsync, read back)
//   FLOOR map.ini                                 (read, fill a table, write durably)
//   dd if=map.ini of=copy bs=1M conv=fsync        (the durable copy)
//   cp map.ini copy
// and prints each one's median wall time, the ratios, and qrlfs's peak memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "make_map.h"

extern char** environ;

namespace {

struct Sample {
  double ms;
  long peak_kib;
};

// Runs argv with stdout and stderr sent to /dev/null; its wall time and peak memory.
Sample time_run(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qrlfs-versus-copy QRLFS FLOOR [RUNS]\n", stderr);
    return 2;
  }
  const std::string qrlfs = std::filesystem::absolute(argv[1]).string();
  const std::string floor = std::filesystem::absolute(argv[2]).string();
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 31;
  std::string pattern = (std::filesystem::temp_directory_path() / "qrlfs-vs-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string map = (dir / "map.ini").string(), copy = (dir / "copy").string();
  std::ofstream(map, std::ios::binary) << make_map(8160);

  std::vector<double> convert, least, dd, cp;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const Sample s = time_run({qrlfs, map});
    convert.push_back(s.ms);
    peak = std::max(peak, s.peak_kib);
    least.push_back(time_run({floor, map}).ms);
    dd.push_back(time_run({"dd", "if=" + map, "of=" + copy, "bs=1M", "conv=fsync"}).ms);
    cp.push_back(time_run({"cp", map, copy}).ms);
  }
  const auto size = std::filesystem::file_size(map);
  std::filesystem::remove_all(dir);

  const double c = median(convert), f = median(least), d = median(dd), p = median(cp);
  std::printf("description: 8160 marks, %ju bytes; median of %d interleaved runs\n",
              static_cast<std::uintmax_t>(size), runs);
  std::printf("  qrlfs (read, load, write, fsync, read back)  %8.2f ms\n", c);
  std::printf("  floor (read, fill 2 MiB, write durably)      %8.2f ms\n", f);
  std::printf("  dd bs=1M conv=fsync                          %8.2f ms\n", d);
  std::printf("  cp                                           %8.2f ms\n", p);
  std::printf(
      "  qrlfs / dd = %.2f   qrlfs / cp = %.2f   qrlfs / floor = %.2f   floor / dd = %.2f\n", c / d,
      c / p, c / f, f / d);
  std::printf("  qrlfs peak memory %ld KiB = %.1f x the description\n", peak,
              static_cast<double>(peak) * 1024.0 / static_cast<double>(size));
  return 0;
}
