// CSV in: the import never reads or writes out of bounds, reads plain lines
// its quick way exactly as the CSV parser reads them, and whatever it
// accepts converts to exactly the marks it read.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "export/ini.h"
#include "fuzz_support.h"
#include "import/csv_import.h"
#include "io/diagnostics.h"
#include "map/map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Diagnostics messages, parser_messages;
  // Rows of latitude and longitude are placed as on a picture of a thousand pixels a degree.
  const Placement placement =
      Place_Affine_Placement(Place_Plane::degrees, {1000, 0, 0, 0, -1000, 0});
  const auto read = [&](Diagnostics& sink) {
    Import_Builder into("m.csv", sink, &placement, std::nullopt, bytes.size());
    Import_Csv(bytes, into);
    return into.finish().marks;
  };
  const Marks marks = read(messages);
  Import_Csv_Plain_Lines(false);
  const Marks parser_marks = read(parser_messages);
  Import_Csv_Plain_Lines(true);
  const auto table_bytes = [](const Marks& m) {
    return std::pair(std::as_bytes(m.coords()), std::as_bytes(m.texts()));
  };
  const auto [coords, texts] = table_bytes(marks);
  const auto [parser_coords, parser_texts] = table_bytes(parser_marks);
  if (messages.lines() != parser_messages.lines() || marks.count() != parser_marks.count() ||
      !std::equal(coords.begin(), coords.end(), parser_coords.begin(), parser_coords.end()) ||
      !std::equal(texts.begin(), texts.end(), parser_texts.begin(), parser_texts.end())) {
    finding("a plain line read otherwise than the parser reads it");
  }
  if (messages.fails(false)) return 0;
  if (marks.count() == 0 || marks.count() > MAX_GEOMARK) finding("a count out of range");
  Export_Warnings warnings{messages, "m.csv"};
  const std::size_t import_warnings = messages.count(Severity::warning);
  Text_Sink text_sink;
  Export_Ini(marks, {}, warnings, text_sink);
  const std::string_view text = text_sink.text();
  if (messages.count(Severity::warning) != import_warnings) {
    finding("an accepted row the description cannot hold");
  }
  const auto path = scratch_dir() / "imported.ini";
  write_input(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const Map map = Map_Load(path);
  if (map.error || map.count() != marks.count()) finding("marks lost on the way");
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    const Mark_Coord& c = map.marks.all_coords()[i];
    const Mark_Text& t = map.marks.all_texts()[i];
    if (c.X != at.X || c.Y != at.Y || t.Name != m.Name || t.Tel != m.Tel || t.Info != m.Info) {
      finding("a mark converts differently from the row it came from");
    }
  }
  return 0;
}
