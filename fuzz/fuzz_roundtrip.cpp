// The way back: a description in, converted, exported as a description and
// converted again; both conversions must give the same mark file, and the
// export must have lost nothing.
#include <cstring>
#include <string>
#include <vector>

#include "export/ini.h"
#include "fuzz_support.h"
#include "map/map.h"
#include "reference/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto description = scratch_dir() / "map.ini";
  write_input(description, data, size);
  const Map map = Map_Load(description);
  const std::string first = Reference_Mark_Image(map);
  if (first.empty()) return 0;
  Diagnostics messages;
  Export_Warnings warnings{messages, "map.ini.qrl"};
  Text_Sink exported_sink;
  Export_Ini(map.marks, {}, warnings, exported_sink);
  const std::string_view exported = exported_sink.text();
  if (messages.count(Severity::warning) > 0)
    finding("the export lost something of a file qrlfs wrote");
  const auto back = scratch_dir() / "back.ini";
  write_input(back, reinterpret_cast<const std::uint8_t*>(exported.data()), exported.size());
  if (Reference_Mark_Image(Map_Load(back)) != first)
    finding("the exported description converts to another file");
  return 0;
}
