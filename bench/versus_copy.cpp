// Whole-process time of converting the largest map against copying its
// description durably and against other converters, all measured in one
// interleaved run.
//
//   qrlfs-versus-copy QRLFS FLOOR PEER|- [RUNS [IMPORT [DUMP]]]
//
// Writes the descriptions to a temporary directory, then runs, RUNS rounds,
// each tool once a round in an order that turns with the round:
//   qrlfs map.ini                              (read, load, write, fsync, rename, read back)
//   dd if=map.ini of=copy bs=1M conv=fsync     (the durable copy)
//   cp map.ini copy
//   PEER map.ini                               (one pass on inih, written durably)
//   FLOOR map.ini                              (read, fill the image, write durably; no parsing)
// and prints each one's median wall time and the medians of the ratios taken
// within each round, with their interquartile spread; then qrlfs on 100, 816
// and 8160 marks and on hard shapes, with peak memory. With DUMP, each
// export of the converted map, the import of its CSV, and its GeoJSON and
// GPX with their imports (through three control points) are paired the same
// way with a durable dd copy of what each one wrote.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "make_map.h"

namespace {

struct Sample {
  double ms;
  long peak_kib;
};

// Runs argv with stdout and stderr sent to /dev/null; its wall time and peak
// memory. fork, not posix_spawn: a child that shares this process's memory
// until it execs would report this process's peak as its own.
Sample time_run(const std::vector<std::string>& argv, bool must_succeed = true) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || (must_succeed && WEXITSTATUS(status) != 0)) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

// The value at fraction q of the sorted values.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: qrlfs-versus-copy QRLFS FLOOR PEER|- [RUNS]\n", stderr);
    return 2;
  }
  const std::string qrlfs = std::filesystem::absolute(argv[1]).string();
  const std::string floor = std::filesystem::absolute(argv[2]).string();
  const std::string peer =
      std::string(argv[3]) == "-" ? "" : std::filesystem::absolute(argv[3]).string();
  const int runs = argc > 4 ? std::max(3, std::atoi(argv[4])) : 31;
  const std::string import = argc > 5 ? std::filesystem::absolute(argv[5]).string() : "";
  const std::string dump = argc > 6 ? std::filesystem::absolute(argv[6]).string() : "";
  std::string pattern = (std::filesystem::temp_directory_path() / "qrlfs-vs-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const auto file = [&dir](const char* name) { return (dir / name).string(); };
  const std::string map = file("map.ini"), copy = file("copy");
  write_text(map, make_map(8160));
  write_text(file("m100.ini"), make_map(100));
  write_text(file("m816.ini"), make_map(816));
  write_text(file("prefix.ini"), make_map_shared_prefixes(8160));
  write_text(file("dup.ini"), make_map_duplicate_headers(8160));
  {
    // 16 MiB of sections whose names start like mark names, in front of the largest map.
    std::string junk;
    for (int i = 1000000; junk.size() < (std::size_t{16} << 20); ++i) {
      junk += "[GeoMark" + std::to_string(i) + "]\r\nColour=blue\r\n";
    }
    write_text(file("junk.ini"), junk + make_map(8160));
  }
  constexpr std::size_t kFiller = std::size_t{16} << 20;
  write_text(file("headers.ini"), make_filler("[a\r\n", kFiller));
  write_text(file("entries.ini"), make_filler("X=1\r\n", kFiller));
  write_text(file("equals.ini"), make_filler("=\r\n", kFiller));
  const auto repeat = [](const std::string& line, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
  };
  const std::string header = "X,Y,Name,Tel,Info\r\n";
  write_text(file("commas.csv"), header + repeat(",,,,\r\n", kFiller));
  write_text(file("empty.csv"), header + repeat("\r\n", kFiller));
  write_text(file("rows.csv"), header + repeat("1,2,Pier,111,Old stone pier\r\n", kFiller));
  write_text(file("wide.csv"),
             "X,Y,Name,Tel,Info" + repeat(",column", kFiller) + "\r\n1,2,n,t,i\r\n");

  // A spawned child counts the parent's resident pages until it execs: give back what the
  // descriptions took, so that peak memory is the tool's own.
  malloc_trim(0);

  struct Tool {
    const char* name;
    std::vector<std::string> argv;
  };
  std::vector<Tool> tools{{"qrlfs", {qrlfs, map}},
                          {"dd", {"dd", "if=" + map, "of=" + copy, "bs=1M", "conv=fsync"}},
                          {"cp", {"cp", map, copy}},
                          {"floor", {floor, map}}};
  if (!peer.empty()) tools.push_back({"peer", {peer, map}});
  std::map<std::string, std::vector<double>> times, ratios;
  std::map<std::string, std::vector<double>> shapes;
  long peak = 0;
  for (int round = 0; round < runs; ++round) {
    std::map<std::string, double> now;
    for (std::size_t t = 0; t < tools.size(); ++t) {
      const Tool& tool = tools[(t + static_cast<std::size_t>(round)) % tools.size()];
      const Sample s = time_run(tool.argv);
      now[tool.name] = s.ms;
      times[tool.name].push_back(s.ms);
      if (std::string(tool.name) == "qrlfs") peak = std::max(peak, s.peak_kib);
    }
    for (const auto& [name, ms] : now) {
      if (name != "qrlfs") ratios[name].push_back(now["qrlfs"] / ms);
    }
    for (const char* shape : {"m100.ini", "m816.ini", "prefix.ini", "dup.ini", "junk.ini"}) {
      shapes[shape].push_back(time_run({qrlfs, file(shape)}).ms);
    }
  }
  const auto size = std::filesystem::file_size(map);
  std::printf("8160 marks, %ju bytes; medians of %d interleaved rounds\n",
              static_cast<std::uintmax_t>(size), runs);
  for (const Tool& tool : tools) {
    std::printf("  %-6s %8.2f ms\n", tool.name, quantile(times[tool.name], 0.5));
  }
  std::printf("ratios within a round: median [25%% .. 75%%]\n");
  for (const auto& [name, r] : ratios) {
    std::printf("  qrlfs / %-6s %5.2f  [%.2f .. %.2f]\n", name.c_str(), quantile(r, 0.5),
                quantile(r, 0.25), quantile(r, 0.75));
  }
  std::printf("qrlfs peak memory %ld KiB = %.2f x the description\n", peak,
              static_cast<double>(peak) * 1024.0 / static_cast<double>(size));
  const double normal = quantile(times["qrlfs"], 0.5) / static_cast<double>(size);
  std::printf("qrlfs by size and shape (median ms; ms a MB against the normal map's)\n");
  for (const char* shape : {"m100.ini", "m816.ini", "prefix.ini", "dup.ini", "junk.ini"}) {
    const auto bytes = static_cast<double>(std::filesystem::file_size(file(shape)));
    const double ms = quantile(shapes[shape], 0.5);
    std::printf("  %-10s %9.0f bytes %8.2f ms  %5.2f x\n", shape, bytes, ms, ms / bytes / normal);
  }
  std::printf("qrlfs --check on 16 MiB of one line over and over (median of 5; peak memory)\n");
  for (const char* shape : {"headers.ini", "entries.ini", "equals.ini"}) {
    std::vector<double> ms;
    long shape_peak = 0;
    for (int i = 0; i < 5; ++i) {
      const Sample s = time_run({qrlfs, "--check", file(shape)});
      ms.push_back(s.ms);
      shape_peak = std::max(shape_peak, s.peak_kib);
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(file(shape)));
    std::printf("  %-11s %8.2f ms  %5.2f x a normal MB  peak %ld KiB = %.2f x the file\n", shape,
                quantile(ms, 0.5), quantile(ms, 0.5) / bytes / normal, shape_peak,
                static_cast<double>(shape_peak) * 1024.0 / bytes);
  }
  if (!import.empty()) {
    std::printf("qrlfs-import on 16 MiB of one shape (median of 5; peak memory)\n");
    for (const char* shape : {"commas.csv", "empty.csv", "rows.csv", "wide.csv"}) {
      std::vector<double> ms;
      long shape_peak = 0;
      for (int i = 0; i < 5; ++i) {
        // Most of these shapes are refused (no rows, too many): the time to say so is measured.
        const Sample s = time_run({import, "-o", file("imported.ini"), file(shape)}, false);
        ms.push_back(s.ms);
        shape_peak = std::max(shape_peak, s.peak_kib);
      }
      const auto bytes = static_cast<double>(std::filesystem::file_size(file(shape)));
      std::printf("  %-11s %8.2f ms  %5.2f x qrlfs's normal MB  peak %ld KiB = %.2f x the file\n",
                  shape, quantile(ms, 0.5), quantile(ms, 0.5) / bytes / normal, shape_peak,
                  static_cast<double>(shape_peak) * 1024.0 / bytes);
    }
  }
  if (!dump.empty()) {
    // Each command against a durable copy of its own output, the pair run side by side.
    std::printf(
        "each command / dd conv=fsync of its own output (%d rounds): median [25%% .. 75%%]\n",
        runs);
    struct Command {
      std::string name;
      std::vector<std::string> argv;
      std::string output;
    };
    std::vector<Command> commands;
    for (const char* format : {"log", "ini", "csv", "json", "html"}) {
      const std::string output = file("out.") + format;
      commands.push_back({format, {dump, "--format", format, "-o", output, map + ".qrl"}, output});
    }
    commands.push_back(
        {"import", {import, "-o", file("imported.ini"), file("out.csv")}, file("imported.ini")});
    // The marks as points on the earth and back, through three control points over the map.
    {
      std::ofstream control(file("control.csv"));
      control << "X,Y,Lat,Lon\n0,0,48.2,11.4\n10000,0,48.2,11.6\n0,10000,48.1,11.4\n";
    }
    for (const char* format : {"geojson", "gpx"}) {
      const std::string output = file("out.") + format;
      commands.push_back(
          {format,
           {dump, "--format", format, "--control", file("control.csv"), "-o", output, map + ".qrl"},
           output});
      const std::string imported = file("imported-") + format + ".ini";
      commands.push_back({std::string("in-") + format,
                          {import, "--control", file("control.csv"), "-o", imported, output},
                          imported});
    }
    time_run({qrlfs, map});  // the floor and the peer wrote map.ini.qrl last: the real one again
    for (const Command& command : commands) time_run(command.argv);  // each input there
    std::map<std::string, std::vector<double>> own;
    for (int round = 0; round < runs; ++round) {
      for (std::size_t c = 0; c < commands.size(); ++c) {
        const Command& command = commands[(c + static_cast<std::size_t>(round)) % commands.size()];
        const double ms = time_run(command.argv).ms;
        const double copy_ms =
            time_run({"dd", "if=" + command.output, "of=" + copy, "bs=1M", "conv=fsync"}).ms;
        own[command.name].push_back(ms / copy_ms);
      }
    }
    // The diff of two seasons of the largest map against dumping both as JSON.
    write_text(file("season.ini"), make_map_next_season(8160));
    time_run({qrlfs, "-o", file("season.qrl"), file("season.ini")});
    const std::vector<std::string> diff{dump, "--diff",       "--format",   "json",
                                        "-o", file("d.json"), map + ".qrl", file("season.qrl")};
    for (int round = 0; round < runs; ++round) {
      const double both =
          time_run({dump, "--format", "json", "-o", file("a.json"), map + ".qrl"}).ms +
          time_run({dump, "--format", "json", "-o", file("b.json"), file("season.qrl")}).ms;
      own["diff"].push_back(time_run(diff, false).ms / both);
    }
    for (const Command& command : commands) {
      const auto& r = own[command.name];
      std::printf("  %-10s %9ju bytes  %5.2f  [%.2f .. %.2f]\n", command.name.c_str(),
                  static_cast<std::uintmax_t>(std::filesystem::file_size(command.output)),
                  quantile(r, 0.5), quantile(r, 0.25), quantile(r, 0.75));
    }
    const auto& r = own["diff"];
    std::printf("qrlfs-dump --diff of two seasons / --format json of both: %.2f  [%.2f .. %.2f]\n",
                quantile(r, 0.5), quantile(r, 0.25), quantile(r, 0.75));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
