// Whole-process time of every command against the least work its output
// needs, all measured in one interleaved run on each file system given.
//
//   qrlfs-versus-copy BUILD_DIR RUNS DIR...
//
// BUILD_DIR holds qrlfs, qrlfs-dump, qrlfs-import and bench/qrlfs-floor (and
// bench/qrlfs-peer when it was built). In each DIR (say one on ext4 and one
// on tmpfs, where a flush costs nothing and only the CPU shows) it writes the
// descriptions, then runs RUNS rounds; in each round every command runs once,
// in an order that turns with the round, each followed by
//   qrlfs-floor OUT BYTES INPUT...    (read the same input, write as many bytes durably)
//   dd if=OUTPUT of=copy bs=1M conv=fsync   (a durable copy of what it wrote)
// and prints the median of the ratios taken within a round, with their
// interquartile spread. The rows expat-gpx and expat-kml are qrlfs-floor
// --xml on the GPX and KML files, json-geojson is qrlfs-floor --json on the
// GeoJSON file: the least each import could reach, and each import is
// printed against it, round by round. In
// the first DIR it then measures the converter against cp and an
// INI-library peer and its peak memory, the diff against dumping both its
// files, and (unless QUICK is set) the hard shapes.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/statfs.h>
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
#include <tuple>
#include <utility>
#include <vector>

#include "make_map.h"

namespace {

namespace fs = std::filesystem;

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

void print_spread(const char* label, const std::vector<double>& r) {
  std::printf("%s %5.2f [%.2f .. %.2f]", label, quantile(r, 0.5), quantile(r, 0.25),
              quantile(r, 0.75));
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string repeat(const std::string& line, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

const char* file_system(const fs::path& dir) {
  struct statfs st {};
  if (statfs(dir.c_str(), &st) != 0) return "?";
  if (st.f_type == 0xEF53) return "ext4";
  if (st.f_type == 0x01021994) return "tmpfs";
  return "other";
}

struct Tools {
  std::string qrlfs, dump, import, floor, peer;
};

// One command: what it reads and the file it writes.
struct Command {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> inputs;
  std::string output;
};

struct Setup {
  fs::path dir;
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

// The largest map, the 100-mark map, every export of the largest, the
// imports of its CSV, GeoJSON and GPX (through three control points) and the
// diff of two seasons of it.
std::vector<Command> commands_of(const Tools& t, const Setup& s) {
  const std::string map = s.file("map.ini"), qrl = map + ".qrl";
  std::vector<Command> c{
      {"qrlfs", {t.qrlfs, map}, {map}, qrl},
      {"qrlfs-100", {t.qrlfs, s.file("m100.ini")}, {s.file("m100.ini")}, s.file("m100.ini.qrl")}};
  for (const char* format : {"log", "ini", "csv", "json", "html"}) {
    const std::string out = s.file("out.") + format;
    c.push_back({format, {t.dump, "--format", format, "-o", out, qrl}, {qrl}, out});
  }
  c.push_back({"import",
               {t.import, "-o", s.file("in.ini"), s.file("out.csv")},
               {s.file("out.csv")},
               s.file("in.ini")});
  const std::string control = s.file("control.csv");
  for (const std::string format : {"geojson", "gpx", "kml"}) {
    const std::string out = s.file("out." + format), in = s.file("in-" + format + ".ini");
    c.push_back(
        {format, {t.dump, "--format", format, "--control", control, "-o", out, qrl}, {qrl}, out});
    c.push_back({"in-" + format, {t.import, "--control", control, "-o", in, out}, {out}, in});
  }
  const std::string season = s.file("season.qrl"), diff = s.file("diff.json");
  c.push_back({"diff",
               {t.dump, "--diff", "--format", "json", "-o", diff, qrl, season},
               {qrl, season},
               diff});
  return c;
}

void write_inputs(const Tools& t, const Setup& s) {
  write_text(s.file("map.ini"), make_map(8160));
  write_text(s.file("m100.ini"), make_map(100));
  write_text(s.file("season.ini"), make_map_next_season(8160));
  write_text(s.file("control.csv"),
             "X,Y,Lat,Lon\n0,0,48.2,11.4\n10000,0,48.2,11.6\n0,10000,48.1,11.4\n");
  time_run({t.qrlfs, "-o", s.file("season.qrl"), s.file("season.ini")});
}

// Each command, its floor and a durable copy of its output, side by side.
void against_floor(const Tools& t, const Setup& s, int runs) {
  std::vector<Command> commands = commands_of(t, s);
  for (const Command& c : commands) time_run(c.argv, c.name != "diff");  // each input there
  // Each import's floor with its parser's own parse in it, writing what the import wrote:
  // the least an import through that library can take.
  const std::string parsed = s.file("parsed.ini");
  for (const auto& [name, option, format] :
       {std::tuple{"expat-gpx", "--xml", "gpx"}, std::tuple{"expat-kml", "--xml", "kml"},
        std::tuple{"json-geojson", "--json", "geojson"}}) {
    const std::string in = s.file("out." + std::string(format));
    const auto bytes = fs::file_size(s.file("in-" + std::string(format) + ".ini"));
    commands.push_back({name, {t.floor, option, parsed, std::to_string(bytes), in}, {in}, parsed});
    time_run(commands.back().argv);
  }
  std::map<std::string, std::vector<double>> ms, floor_ms, by_floor, by_dd;
  for (int round = 0; round < runs; ++round) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const Command& c = commands[(i + static_cast<std::size_t>(round)) % commands.size()];
      std::vector<std::string> floor{t.floor, s.file("floor.out"),
                                     std::to_string(fs::file_size(c.output))};
      floor.insert(floor.end(), c.inputs.begin(), c.inputs.end());
      const double own = time_run(c.argv, c.name != "diff").ms;
      const double least = time_run(floor).ms;
      const double copy =
          time_run({"dd", "if=" + c.output, "of=" + s.file("copy"), "bs=1M", "conv=fsync"}).ms;
      ms[c.name].push_back(own);
      floor_ms[c.name].push_back(least);
      by_floor[c.name].push_back(own / least);
      by_dd[c.name].push_back(own / copy);
    }
  }
  std::printf(
      "on %s (%s), %d rounds: median ms, and ratios within a round, median [25%% .. 75%%]\n",
      file_system(s.dir), s.dir.c_str(), runs);
  std::printf("  %-12s %9s %7s %7s %20s %20s\n", "command", "output", "ms", "floor", "/ floor",
              "/ dd of its output");
  for (const Command& c : commands) {
    std::printf("  %-12s %9ju %7.2f %7.2f", c.name.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(c.output)), quantile(ms[c.name], 0.5),
                quantile(floor_ms[c.name], 0.5));
    print_spread("    ", by_floor[c.name]);
    print_spread("    ", by_dd[c.name]);
    std::printf("\n");
  }
  // Each import against its parser's floor, round by round.
  for (const auto& [import, parse] :
       {std::pair{"in-gpx", "expat-gpx"}, std::pair{"in-kml", "expat-kml"},
        std::pair{"in-geojson", "json-geojson"}}) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < ms[import].size(); ++round) {
      ratios.push_back(ms[import][round] / ms[parse][round]);
    }
    print_spread(("  " + std::string(import) + " / " + parse).c_str(), ratios);
    std::printf("\n");
  }
}

// The diff of two seasons against dumping both as JSON, side by side.
void diff_against_dumps(const Tools& t, const Setup& s, int runs) {
  const std::string map = s.file("map.ini.qrl"), season = s.file("season.qrl");
  std::vector<double> ratios;
  for (int round = 0; round < runs; ++round) {
    const double both = time_run({t.dump, "--format", "json", "-o", s.file("a.json"), map}).ms +
                        time_run({t.dump, "--format", "json", "-o", s.file("b.json"), season}).ms;
    const double diff =
        time_run({t.dump, "--diff", "--format", "json", "-o", s.file("d.json"), map, season}, false)
            .ms;
    ratios.push_back(diff / both);
  }
  print_spread("  qrlfs-dump --diff / --format json of both files", ratios);
  std::printf("\n");
}

// The converter against cp, dd and the INI-library peer, and its peak memory.
void against_peers(const Tools& t, const Setup& s, int runs) {
  const std::string map = s.file("map.ini"), copy = s.file("copy");
  std::vector<std::pair<std::string, std::vector<std::string>>> tools{
      {"qrlfs", {t.qrlfs, map}},
      {"dd", {"dd", "if=" + map, "of=" + copy, "bs=1M", "conv=fsync"}},
      {"cp", {"cp", map, copy}}};
  if (!t.peer.empty()) tools.push_back({"peer", {t.peer, map}});
  std::map<std::string, std::vector<double>> ratios;
  long peak = 0;
  for (int round = 0; round < runs; ++round) {
    std::map<std::string, double> now;
    for (std::size_t i = 0; i < tools.size(); ++i) {
      const auto& [name, argv] = tools[(i + static_cast<std::size_t>(round)) % tools.size()];
      const Sample sample = time_run(argv);
      now[name] = sample.ms;
      if (name == "qrlfs") peak = std::max(peak, sample.peak_kib);
    }
    for (const auto& [name, ms] : now) {
      if (name != "qrlfs") ratios[name].push_back(now["qrlfs"] / ms);
    }
  }
  for (const auto& [name, r] : ratios) print_spread(("  qrlfs / " + name).c_str(), r), puts("");
  time_run({t.qrlfs, map});  // the peer wrote map.ini.qrl last: the real one again
  const auto both = static_cast<double>(fs::file_size(map) + fs::file_size(map + ".qrl"));
  std::printf("  qrlfs peak memory %ld KiB = %.2f x the description and the mark file\n", peak,
              static_cast<double>(peak) * 1024.0 / both);
}

// The files of hard_shapes, written by a child process: a forked child
// counts its parent's resident pages until it execs, and takes longer to
// fork, so the measuring process never holds them.
void write_shapes(const Setup& s) {
  const pid_t pid = fork();
  if (pid != 0) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0) std::exit(1);
    return;
  }
  write_text(s.file("m816.ini"), make_map(816));
  write_text(s.file("prefix.ini"), make_map_shared_prefixes(8160));
  write_text(s.file("dup.ini"), make_map_duplicate_headers(8160));
  std::string junk;  // 16 MiB of sections named like marks, in front of the largest map
  for (int i = 1000000; junk.size() < (std::size_t{16} << 20); ++i) {
    junk += "[GeoMark" + std::to_string(i) + "]\r\nColour=blue\r\n";
  }
  write_text(s.file("junk.ini"), junk + make_map(8160));
  constexpr std::size_t kFiller = std::size_t{16} << 20;
  write_text(s.file("headers.ini"), make_filler("[a\r\n", kFiller));
  write_text(s.file("entries.ini"), make_filler("X=1\r\n", kFiller));
  write_text(s.file("equals.ini"), make_filler("=\r\n", kFiller));
  const std::string header = "X,Y,Name,Tel,Info\r\n";
  write_text(s.file("commas.csv"), header + repeat(",,,,\r\n", kFiller));
  write_text(s.file("empty.csv"), header + repeat("\r\n", kFiller));
  write_text(s.file("rows.csv"), header + repeat("1,2,Pier,111,Old stone pier\r\n", kFiller));
  write_text(s.file("wide.csv"),
             "X,Y,Name,Tel,Info" + repeat(",column", kFiller) + "\r\n1,2,n,t,i\r\n");
  _exit(0);
}

// The converter and the import on shapes that stress them, against the
// converter's time a MB on the largest map.
void hard_shapes(const Tools& t, const Setup& s) {
  write_shapes(s);
  std::vector<double> normal_ms;
  for (int i = 0; i < 5; ++i) normal_ms.push_back(time_run({t.qrlfs, s.file("map.ini")}).ms);
  const double normal =
      quantile(normal_ms, 0.5) / static_cast<double>(fs::file_size(s.file("map.ini")));
  std::printf(
      "by size and shape, median of 5: ms, ms a MB against the largest map's, peak memory\n");
  const auto shape = [&](const std::vector<std::string>& argv, const std::string& file) {
    std::vector<double> ms;
    long peak = 0;
    for (int i = 0; i < 5; ++i) {
      const Sample sample = time_run(argv, false);  // most import shapes are refused
      ms.push_back(sample.ms);
      peak = std::max(peak, sample.peak_kib);
    }
    const auto bytes = static_cast<double>(fs::file_size(file));
    std::printf("  %-12s %-11s %9.0f bytes %8.2f ms %6.2f x  %6ld KiB = %.2f x the file\n",
                fs::path(argv[0]).filename().c_str(), fs::path(file).filename().c_str(), bytes,
                quantile(ms, 0.5), quantile(ms, 0.5) / bytes / normal, peak,
                static_cast<double>(peak) * 1024.0 / bytes);
  };
  for (const char* f : {"m100.ini", "m816.ini", "prefix.ini", "dup.ini", "junk.ini"}) {
    shape({t.qrlfs, s.file(f)}, s.file(f));
  }
  for (const char* f : {"headers.ini", "entries.ini", "equals.ini"}) {
    shape({t.qrlfs, "--check", s.file(f)}, s.file(f));
  }
  for (const char* f : {"commas.csv", "empty.csv", "rows.csv", "wide.csv"}) {
    shape({t.import, "-o", s.file("in.ini"), s.file(f)}, s.file(f));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: qrlfs-versus-copy BUILD_DIR RUNS DIR...\n", stderr);
    return 2;
  }
  const fs::path build = fs::absolute(argv[1]);
  Tools tools{(build / "qrlfs").string(), (build / "qrlfs-dump").string(),
              (build / "qrlfs-import").string(), (build / "bench/qrlfs-floor").string(),
              (build / "bench/qrlfs-peer").string()};
  if (!fs::exists(tools.peer)) tools.peer.clear();
  const int runs = std::max(3, std::atoi(argv[2]));
  std::printf("8160 marks; each command / its floor and / dd of its output\n");
  for (int d = 3; d < argc; ++d) {
    std::string pattern = (fs::path(argv[d]) / "qrlfs-vs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const Setup setup{pattern};
    write_inputs(tools, setup);
    malloc_trim(0);
    against_floor(tools, setup, runs);
    if (d == 3) {
      against_peers(tools, setup, runs);
      diff_against_dumps(tools, setup, runs);
      if (std::getenv("QUICK") == nullptr) hard_shapes(tools, setup);
    }
    fs::remove_all(setup.dir);
  }
  return 0;
}
