#include "import/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Nothing counts as a blank to trim: RFC 4180 keeps spaces in cells.
extern "C" int no_blank(unsigned char) {
  return 0;
}

}  // namespace

// Where the parser stands, which its callbacks see.
struct Csv_Reader::State {
  explicit State(Csv_Visitor& v) : visitor(v) {}
  ~State() {
    if (ready) csv_free(&parser);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Csv_Visitor& visitor;
  csv_parser parser{};
  bool ready = false;      // the parser was made
  bool started = false;    // the delimiter is set
  bool parsed = true;      // the parser took everything so far
  bool line_open = false;  // the last piece ended inside a line
  bool row_open = false;   // the parser holds part of a row
  bool next_row = true;    // the next cell begins a row, on the next line with something on it
  char delimiter = ',';
  std::size_t line = 1;                 // the line being read
  std::size_t cell_line = 1;            // where the cell being read started
  std::vector<std::string_view> cells;  // room for a plain line's cells
  std::string held;                     // the text before the line that chooses the delimiter
};

namespace {

extern "C" void on_cell(void* data, std::size_t size, void* user) {
  auto& state = *static_cast<Csv_Reader::State*>(user);
  state.visitor.cell(
      data == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(data), size),
      state.cell_line);
  state.cell_line = state.line;
  state.row_open = true;
}

extern "C" void on_row_end(int, void* user) {
  auto& state = *static_cast<Csv_Reader::State*>(user);
  state.visitor.row_end();
  state.cell_line = state.line;
  state.row_open = false;
  state.next_row = true;
}

}  // namespace

Csv_Reader::Csv_Reader(Csv_Visitor& visitor) : state_(std::make_unique<State>(visitor)) {
  state_->ready = csv_init(&state_->parser, 0) == 0;
  if (state_->ready) csv_set_space_func(&state_->parser, no_blank);
  state_->parsed = state_->ready;
}

Csv_Reader::~Csv_Reader() = default;

bool Csv_Reader::feed(std::string_view text) {
  State& s = *state_;
  if (!s.started) {
    // What comes before the line that chooses the delimiter is held.
    const bool holding = !s.held.empty();
    const std::string_view look = holding ? std::string_view(s.held.append(text)) : text;
    const auto line = Csv_Delimiter_Line(look, false);
    if (!line) {
      if (!holding) s.held = std::string(text);
      return s.parsed;
    }
    start(*line);
    if (holding) {
      const std::string held = std::move(s.held);
      s.held.clear();
      return feed(held);
    }
  }
  // Each piece fed ends where a row would end outside quotes: at a LF, or at
  // a CR that no LF follows (files with CR alone for line ends), so that a
  // row left open after one is inside quotes. The next LF is looked for once.
  std::size_t newline = text.find('\n');
  while (!text.empty() && s.parsed && !s.visitor.done()) {
    const std::size_t cr = text.substr(0, newline).find('\r');
    const bool lone_cr = cr != std::string_view::npos && cr + 1 != newline && cr + 1 < text.size();
    const std::size_t end = lone_cr                             ? cr + 1
                            : newline == std::string_view::npos ? text.size()
                                                                : newline + 1;
    const std::string_view line = text.substr(0, end);
    // A row begins on the first line after the last that holds anything but its end.
    // (A piece holds no CR but in its end.)
    const std::size_t ending =
        line.ends_with("\r\n") ? 2 : line.ends_with('\n') || line.ends_with('\r');
    if (s.next_row && !s.line_open && line.size() > ending) {
      s.cell_line = s.line;
      s.next_row = false;
    }
    if (!s.line_open && !s.row_open && Csv_Plain_Line(line, s.delimiter, s.cells)) {
      for (const std::string_view cell : s.cells) {
        s.visitor.cell(cell, s.line);
      }
      if (!s.cells.empty()) {
        s.visitor.row_end();
        s.next_row = true;
      }
    } else {
      s.parsed = Csv_Parse_Linear(s.parser, line, on_cell, on_row_end, &s);
      // A line that began a quoted cell gives no cell, yet leaves a row open.
      s.row_open = s.row_open || !s.next_row;
    }
    text.remove_prefix(end);
    if (newline != std::string_view::npos) newline = lone_cr ? newline - end : text.find('\n');
    s.line_open = !line.ends_with('\n') && !line.ends_with('\r');
    if (s.parsed && line.ends_with('\n')) ++s.line;
  }
  return s.parsed && !s.visitor.done();
}

std::optional<std::string_view> Csv_Delimiter_Line(std::string_view text, bool whole) {
  constexpr std::size_t kLooked = 10;
  std::string_view first;
  for (std::size_t n = 0; n < kLooked; ++n) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos && !whole) return std::nullopt;
    const std::string_view line = text.substr(0, newline);
    if (n == 0) first = line;
    if (line.find_first_of(",;\t") != std::string_view::npos) return line;
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return first;
}

void Csv_Reader::start(std::string_view line) {
  State& s = *state_;
  s.delimiter = Csv_Delimiter(line);
  if (s.ready) csv_set_delim(&s.parser, static_cast<unsigned char>(s.delimiter));
  s.started = true;
}

std::optional<Csv_Failure> Csv_Reader::finish() {
  State& s = *state_;
  if (!s.started) {
    start(*Csv_Delimiter_Line(s.held, true));
    const std::string held = std::move(s.held);
    s.held.clear();
    feed(held);
  }
  if (!s.ready) return Csv_Failure{Csv_Failure::Kind::memory, 1, "out of memory"};
  if (s.visitor.done()) return std::nullopt;
  if (!s.parsed) {
    return Csv_Failure{Csv_Failure::Kind::unreadable, s.line, csv_strerror(csv_error(&s.parser))};
  }
  // A last line without its end ends as any line does; a row still open
  // after a line's end is one inside quotes, which only a quote can close.
  if (s.line_open) feed("\n");
  if (s.row_open) return Csv_Failure{Csv_Failure::Kind::unclosed_quote, s.cell_line, {}};
  csv_fini(&s.parser, on_cell, on_row_end, &s);
  return std::nullopt;
}

bool Csv_Plain_Line(std::string_view line, char delimiter, std::vector<std::string_view>& cells) {
  cells.clear();
  if (!line.ends_with('\n')) return false;
  line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
  if (line.find('\r') != std::string_view::npos) return false;
  if (line.empty()) return true;  // libcsv skips an empty line
  constexpr std::size_t kPlainCells = 256;
  for (std::size_t start = 0;;) {
    if (cells.size() == kPlainCells) return false;
    std::size_t end = 0;
    if (line[start] == '"') {
      const std::size_t close = line.find('"', start + 1);
      end = close + 1;
      if (close == std::string_view::npos || (end < line.size() && line[end] != delimiter)) {
        return false;
      }
      cells.push_back(line.substr(start + 1, close - start - 1));
    } else {
      end = std::min(line.find(delimiter, start), line.size());
      const std::string_view cell = line.substr(start, end - start);
      if (cell.find('"') != std::string_view::npos) return false;
      cells.push_back(cell);
    }
    if (end == line.size()) break;
    start = end + 1;
    if (start == line.size()) {  // a delimiter at the end leaves one more, empty cell
      cells.emplace_back();
      break;
    }
  }
  return true;
}

char Csv_Delimiter(std::string_view header) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> kDelimiters{',', ';', '\t'};
  bool quoted = false;
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    // A doubled quote flips quoted twice, so it leaves the state as it was.
    for (std::size_t d = 0; d < kDelimiters.size() && !quoted; ++d)
      counts[d] += c == kDelimiters[d];
  }
  // max_element returns the first of equal counts, so the order of kDelimiters settles ties:
  // counts of 2, 2, 0 give a comma, as do three zeros.
  const auto most = std::max_element(counts.begin(), counts.end());
  return kDelimiters[static_cast<std::size_t>(most - counts.begin())];
}

namespace {

// The rows of nothing but empty cells left out, each row at the line of its first cell.
class Rows_Visitor final : public Csv_Visitor {
 public:
  Rows_Visitor(const std::function<void(std::span<const std::string>, std::size_t)>& visit,
               std::size_t first_line)
      : visit_(visit), first_line_(first_line) {}
  void cell(std::string_view text, std::size_t line) override {
    if (cells_.empty()) row_line_ = line;
    cells_.emplace_back(text);
  }
  void row_end() override {
    const bool blank = std::all_of(cells_.begin(), cells_.end(),
                                   [](const std::string& cell) { return cell.empty(); });
    if (!blank) visit_(cells_, row_line_ + first_line_ - 1);
    cells_.clear();
  }

 private:
  const std::function<void(std::span<const std::string>, std::size_t)>& visit_;
  std::size_t first_line_;
  std::vector<std::string> cells_;
  std::size_t row_line_ = 1;
};

}  // namespace

bool Csv_Rows(std::string_view text, std::size_t first_line,
              const std::function<void(std::span<const std::string>, std::size_t)>& visit,
              std::string& why) {
  Rows_Visitor rows(visit, first_line);
  Csv_Reader reader(rows);
  reader.feed(text);
  const auto failure = reader.finish();
  if (!failure) return true;
  const std::string line = "line " + std::to_string(failure->line + first_line - 1) + ": ";
  why = line + (failure->kind == Csv_Failure::Kind::unclosed_quote
                    ? "a quote opens a cell and is never closed"
                    : failure->why);
  return false;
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
