#include "import/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct Rows_State {
  const std::function<void(std::span<const std::string>, std::size_t)>* visit;
  std::vector<std::string> cells;
  std::size_t line;      // of the byte being read
  std::size_t row_line;  // where the row began
};

extern "C" void on_row_cell(void* data, std::size_t size, void* user) {
  auto& state = *static_cast<Rows_State*>(user);
  state.cells.emplace_back(data == nullptr ? ""
                                           : std::string(static_cast<const char*>(data), size));
}

extern "C" void on_row_done(int, void* user) {
  auto& state = *static_cast<Rows_State*>(user);
  const bool blank = std::all_of(state.cells.begin(), state.cells.end(),
                                 [](const std::string& cell) { return cell.empty(); });
  if (!blank) (*state.visit)(state.cells, state.row_line);
  state.cells.clear();
  state.row_line = state.line + 1;
}

extern "C" int no_blank(unsigned char) {
  return 0;
}

}  // namespace

char Csv_Delimiter(std::string_view header) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> kDelimiters{',', ';', '\t'};
  bool quoted = false;
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    for (std::size_t d = 0; d < kDelimiters.size() && !quoted; ++d)
      counts[d] += c == kDelimiters[d];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return kDelimiters[static_cast<std::size_t>(most - counts.begin())];
}

bool Csv_Rows(std::string_view text, std::size_t first_line,
              const std::function<void(std::span<const std::string>, std::size_t)>& visit,
              std::string& why) {
  csv_parser parser{};
  if (csv_init(&parser, 0) != 0) {
    why = "out of memory";
    return false;
  }
  csv_set_space_func(&parser, no_blank);
  csv_set_delim(&parser,
                static_cast<unsigned char>(Csv_Delimiter(text.substr(0, text.find('\n')))));
  Rows_State state{&visit, {}, first_line, first_line};
  bool read = true;
  // A line at a time, so that each row knows where it began.
  while (!text.empty() && read) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    read = Csv_Parse_Linear(parser, text.substr(0, end), on_row_cell, on_row_done, &state);
    text.remove_prefix(end);
    ++state.line;
  }
  constexpr int kFieldBegun = 2;
  if (!read) {
    why = "line " + std::to_string(state.line) + ": " + csv_strerror(csv_error(&parser));
  } else if (parser.pstate == kFieldBegun && parser.quoted != 0) {
    why = "line " + std::to_string(state.row_line) + ": a quote opens a cell and is never closed";
    read = false;
  } else {
    csv_fini(&parser, on_row_cell, on_row_done, &state);
  }
  csv_free(&parser);
  return read;
}

bool Csv_Parse_Linear(csv_parser& parser, std::string_view bytes,
                      void (*cell)(void*, std::size_t, void*), void (*row)(int, void*),
                      void* data) {
  // libcsv grows a cell's buffer by its block size: as large as the buffer
  // or the bytes given, it grows geometrically, so a long cell costs linear time.
  csv_set_blk_size(&parser,
                   std::max({std::size_t{128}, bytes.size(), csv_get_buffer_size(&parser)}));
  return csv_parse(&parser, bytes.data(), bytes.size(), cell, row, data) == bytes.size();
}
