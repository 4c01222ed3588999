// Arbitrary bytes as a description: the index of one scan must answer every
// question of the loader's exactly as the stateless lookups do, and the load through either
// must stay inside the tables and fill them alike.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "description/description.h"
#include "description/description_index.h"
#include "fuzz_support.h"
#include "ini/io_ini.h"
#include "io/diagnostics.h"
#include "map/map.h"
#include "reference/front.h"
#include "reference/stateless.h"

namespace {

struct Tables {
  std::array<Mark_Coord, 64> coords;
  std::array<Mark_Text, 64> texts;
  Map_Settings map;
  std::uint64_t last;
  bool error;

  // Field by field: padding bytes carry nothing.
  bool operator==(const Tables& o) const {
    return std::memcmp(coords.data(), o.coords.data(), sizeof coords) == 0 &&
           std::memcmp(texts.data(), o.texts.data(), sizeof texts) == 0 &&
           map.MapName == o.map.MapName && map.B == o.map.B && map.GeoMark == o.map.GeoMark &&
           last == o.last && error == o.error;
  }
};

Tables snapshot(const Map& map) {
  if (map.count() > MAX_GEOMARK) finding("more marks than the tables hold");
  Tables t{};
  std::copy_n(map.marks.all_coords().begin(), t.coords.size(), t.coords.begin());
  std::copy_n(map.marks.all_texts().begin(), t.texts.size(), t.texts.begin());
  t.map = map.settings;
  t.last = map.count() - 1;
  t.error = map.error;
  return t;
}

// The one-pass load with its report on, which must not change the map.
Tables load_reporting(const std::filesystem::path& path) {
  Diagnostics messages;
  return snapshot(Map_Load(path, &messages));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = scratch_dir() / "d.ini";
  write_input(path, data, size);
  if (Reference_Index_Disagrees(path)) finding("the index and the lookups answer differently");
  // The stateless load reads the file once a question: keep it to small inputs.
  if (size <= 4096) {
    if (!(snapshot(Map_Load_Stateless(path)) == load_reporting(path))) {
      finding("the loads fill the tables differently");
    }
  } else {
    load_reporting(path);
  }
  return 0;
}
