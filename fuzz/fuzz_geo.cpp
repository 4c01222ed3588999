// GeoJSON, GPX and KML in (the first byte chooses the reader, and whether
// routes and shapes are taken): the readers
// never read or write out of bounds, and whatever they accept is marks the
// description can hold, each with a point, a finite one, and a line that
// never goes back.
#include <cmath>
#include <string_view>

#include "export/ini.h"
#include "fuzz_support.h"
#include "import/geojson_import.h"
#include "import/xml_import.h"
#include "io/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Diagnostics messages;
  const Placement placement =
      Place_Affine_Placement(Place_Plane::degrees, {1000, 0, 0, 0, -1000, 0});
  Import_Builder into("m", messages, &placement, std::nullopt, bytes.size());
  into.take_shapes({(data[0] & 8) != 0, (data[0] & 16) != 0});
  switch (data[0] % 3) {
    case 0:
      Import_Geojson(bytes, into);
      break;
    case 1:
      Import_Gpx(bytes, into);
      break;
    default:
      Import_Kml(bytes, into);
      break;
  }
  const Imported imported = into.finish();
  if (messages.fails(false)) return 0;
  const std::size_t count = imported.marks.count();
  if (count == 0 || count > MAX_GEOMARK) finding("a count out of range");
  if (imported.sources.size() != count) finding("marks without their source");
  for (std::size_t i = 0; i < count; ++i) {
    const Imported::Source& source = imported.sources[i];
    if (!source.point || !std::isfinite(source.point->lat) || !std::isfinite(source.point->lon)) {
      finding("a point that is no number");
    }
    if (source.line == 0 || (i > 0 && source.line < imported.sources[i - 1].line)) {
      finding("a mark's line out of order");
    }
  }
  Export_Warnings warnings{messages, "m"};
  const std::size_t before = messages.count(Severity::warning);
  Text_Sink text;
  Export_Ini(imported.marks, {}, warnings, text);
  if (messages.count(Severity::warning) != before)
    finding("an accepted text a description cannot hold");
  return 0;
}
