// The way back: a description in, converted, exported as a description and
// converted again; both conversions must give the same mark file, and the
// export must have lost nothing.
#include <cstring>
#include <string>
#include <vector>

#include "export/ini.h"
#include "fuzz_support.h"
#include "map/map.h"
#include "markfile/qrlfs_file.h"

namespace {

// The mark file the tables would give, or "" when the description is refused.
std::string image_of(const std::filesystem::path& path) {
  reset_tables();
  Load_Map_IniFile(path);
  if (onError) return "";
  const std::size_t n = MAP_GeoMark_ID + 1;
  const auto head = QRLFS_Head_And_Coords(std::span(Mark).first(n));
  std::string image(head.begin(), head.end());
  image.append(reinterpret_cast<const char*>(MarkInfo.data()), n * sizeof(Mark_Text));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto description = scratch_dir() / "map.ini";
  write_input(description, data, size);
  const std::string first = image_of(description);
  if (first.empty()) return 0;
  std::vector<QRLFS_Mark> marks(MAP_GeoMark_ID + 1);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    marks[i] = {MarkInfo[i].Name, MarkInfo[i].Tel, MarkInfo[i].Info, Mark[i].X, Mark[i].Y};
  }
  Export_Warnings warnings;
  const std::string exported = Export_Ini(marks, {}, warnings);
  if (!warnings.empty()) finding("the export lost something of a file qrlfs wrote");
  const auto back = scratch_dir() / "back.ini";
  write_input(back, reinterpret_cast<const std::uint8_t*>(exported.data()), exported.size());
  if (image_of(back) != first) finding("the exported description converts to another file");
  return 0;
}
