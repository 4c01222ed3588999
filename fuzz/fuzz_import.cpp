// CSV in: the import never reads or writes out of bounds, and whatever it
// accepts converts to exactly the marks it read.
#include <cstring>
#include <string_view>

#include "export/ini.h"
#include "fuzz_support.h"
#include "import/csv_import.h"
#include "map/map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Import_Result result =
      Import_Csv(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.failed()) return 0;
  if (result.marks.empty() || result.marks.size() > MAX_GEOMARK) finding("a count out of range");
  Export_Warnings warnings;
  const std::string text = Export_Ini(result.marks, {}, warnings);
  if (!warnings.empty()) finding("an accepted row the description cannot hold");
  const auto path = scratch_dir() / "imported.ini";
  write_input(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  reset_tables();
  Load_Map_IniFile(path);
  if (onError || MAP_GeoMark_ID + 1 != result.marks.size()) finding("marks lost on the way");
  for (std::size_t i = 0; i < result.marks.size(); ++i) {
    const QRLFS_Mark& m = result.marks[i];
    if (Mark[i].X != m.X || Mark[i].Y != m.Y || MarkInfo[i].Name != m.Name ||
        MarkInfo[i].Tel != m.Tel || MarkInfo[i].Info != m.Info) {
      finding("a mark converts differently from the row it came from");
    }
  }
  return 0;
}
