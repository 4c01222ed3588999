// Load time of the one-scan index against the stateless lookups.
//
//   qrlfs-bench        runs the benchmarks, then prints the ratios
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "make_map.h"
#include "map/map.h"
#include "reference/stateless.h"

namespace {

// The file name carries only n, so a file left by an earlier run is reused as it stands: a change
// to make_map shows up only once the old files are deleted. The temporary stream closes at the end
// of its statement, so the text is fully written before the path is returned.
std::filesystem::path map_file(int n) {
  const auto path =
      std::filesystem::temp_directory_path() / ("qrlfs-bench-" + std::to_string(n) + ".ini");
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << make_map(n);
  return path;
}

// The file is made before the timed loop, so its generation is not measured. The count of the last
// load must equal the argument, since make_map(n) writes n marks.
void BM_Load_OnePass(benchmark::State& state) {
  const auto path = map_file(static_cast<int>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) count = Map_Load(path).count();
  if (count != static_cast<std::uint64_t>(state.range(0))) state.SkipWithError("bad load");
}

void BM_Load_Stateless(benchmark::State& state) {
  const auto path = map_file(static_cast<int>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) count = Map_Load_Stateless(path).count();
  if (count != static_cast<std::uint64_t>(state.range(0))) state.SkipWithError("bad load");
}

BENCHMARK(BM_Load_OnePass)->Arg(100)->Arg(1000)->Arg(8160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Stateless)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// One iteration is fixed here, so the library does not repeat the largest stateless load to settle
// its time.
BENCHMARK(BM_Load_Stateless)->Arg(8160)->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each run's time for the ratios.
class Ratio_Reporter : public benchmark::ConsoleReporter {
 public:
  Ratio_Reporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      // stoi stops at the first non-digit, so "BM_Load_Stateless/8160/iterations:1" is filed under
      // 8160. The time is in the unit the benchmark was registered with; the table in main relies
      // on that being milliseconds.
      times[name.substr(0, slash)][std::stoi(name.substr(slash + 1))] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, std::map<int, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Ratio_Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& one = reporter.times["BM_Load_OnePass"];
  auto& stateless = reporter.times["BM_Load_Stateless"];
  std::printf("\n%8s %14s %14s %10s %16s\n", "marks", "one-pass ms", "stateless ms", "speed-up",
              "one-pass us/mark");
  for (const auto& [n, t] : one) {
    // A size without a stateless time, as when a filter left it out, prints 0 for both time and
    // speed-up instead of dividing. For the last column, 2 ms over 1000 marks gives 1000 * 2 /
    // 1000 = 2 us a mark.
    const double s = stateless.count(n) ? stateless[n] : 0.0;
    std::printf("%8d %14.3f %14.3f %9.0fx %16.3f\n", n, t, s, s > 0 ? s / t : 0.0, 1000.0 * t / n);
  }
  return 0;
}
