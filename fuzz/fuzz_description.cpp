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

// The sections asked of the index: the loader's, whose keys it answers.
constexpr std::array<std::string_view, 6> kSections = {"MapInfo",   "GeoMark0",  "GeoMark1",
                                                       "GeoMark10", "GeoMark12", "GeoMark100"};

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
  const Description_Index index(path);
  for (const auto section : kSections) {
    const auto s = Description_Index::section_named(section);
    if (!s) continue;
    const auto keys = *s == Description_Index::kMapSection
                          ? std::span<const std::string_view>(DESCRIPTION_MAP_KEYS)
                          : std::span<const std::string_view>(DESCRIPTION_MARK_KEY_NAMES);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto answer = index.answer(*s, k);
      std::int32_t stateless = 0;
      FAT_Read_Ini_File_Int(path, section, keys[k], stateless);
      if (stateless != (answer ? Ini_Integer(answer->value) : INI_NO_VALUE)) {
        finding("integer answers differ");
      }
      std::array<char, 300> want, got;
      want.fill('~');
      got.fill('~');
      FAT_Read_Ini_File_Char(path, section, keys[k], want);
      if (answer) {
        Ini_Store_Text(answer->value, got);
      } else {
        got[0] = '\r';
      }
      if (want != got) finding("text answers differ");
    }
  }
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
