// CSV in: the import never reads or writes out of bounds, its reader
// gives exactly the cells libcsv gives for the whole text (and a quote never
// closed exactly when the parser ends inside one), and whatever the import
// accepts converts to exactly the marks it read.
#include <csv.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/ini.h"
#include "fuzz_support.h"
#include "import/csv_import.h"
#include "import/csv_rows.h"
#include "io/diagnostics.h"
#include "map/map.h"

namespace {

// The cells, "|" after each, and "\n" after each row.
struct Collected final : Csv_Visitor {
  std::string seen;
  void cell(std::string_view text, std::size_t) override { seen += std::string(text) + "|"; }
  void row_end() override { seen += "\n"; }
};

extern "C" void oracle_cell(void* data, std::size_t size, void* user) {
  *static_cast<std::string*>(user) +=
      (data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size)) + "|";
}
extern "C" void oracle_row(int, void* user) {
  *static_cast<std::string*>(user) += "\n";
}
extern "C" int oracle_no_blank(unsigned char) {
  return 0;
}

// The reader against libcsv given the whole text at once.
void check_reader(std::string_view bytes) {
  Collected got;
  Csv_Reader reader(got);
  reader.feed(bytes);
  const auto failure = reader.finish();
  csv_parser parser{};
  if (csv_init(&parser, 0) != 0) return;
  csv_set_space_func(&parser, oracle_no_blank);
  csv_set_delim(&parser,
                static_cast<unsigned char>(Csv_Delimiter(*Csv_Delimiter_Line(bytes, true))));
  std::string expected;
  const bool parsed = csv_parse(&parser, bytes.data(), bytes.size(), oracle_cell, oracle_row,
                                &expected) == bytes.size();
  constexpr int kFieldBegun = 2;  // the parser's own state, which only this oracle reads
  const bool unclosed = parsed && parser.pstate == kFieldBegun && parser.quoted != 0;
  if (parsed && !unclosed) csv_fini(&parser, oracle_cell, oracle_row, &expected);
  csv_free(&parser);
  if (!parsed) return;
  const bool said_unclosed = failure && failure->kind == Csv_Failure::Kind::unclosed_quote;
  if (said_unclosed != unclosed)
    finding("a quote never closed told otherwise than the parser ends");
  if (!unclosed && got.seen != expected) finding("cells read otherwise than the parser reads them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_reader(bytes);
  Diagnostics messages;
  // Rows of latitude and longitude are placed as on a picture of a thousand pixels a degree.
  const Placement placement =
      Place_Affine_Placement(Place_Plane::degrees, {1000, 0, 0, 0, -1000, 0});
  Import_Builder into("m.csv", messages, &placement, std::nullopt, bytes.size());
  Import_Csv(bytes, into);
  const Marks marks = into.finish().marks;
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
