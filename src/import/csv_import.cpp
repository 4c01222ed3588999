#include "import/csv_import.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "ini/io_ini.h"
#include "io/console.h"
#include "io/utf8.h"

namespace {

constexpr std::array<std::string_view, 5> kColumns{"X", "Y", "Name", "Tel", "Info"};

struct Cell {
  std::string text;
  std::size_t line;  // where it starts
};

// What the parser's callbacks collect: the rows, each with the line it starts on.
struct Rows {
  std::size_t line = 1;  // the line being fed to the parser
  std::vector<Cell> row;
  std::vector<std::vector<Cell>> done;
};

extern "C" void on_cell(void* data, std::size_t size, void* user) {
  auto& rows = *static_cast<Rows*>(user);
  std::string text(static_cast<const char*>(data), data == nullptr ? 0 : size);
  // A quoted cell may run over several lines: it started that many lines back.
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  rows.row.push_back({std::move(text), rows.line - std::min(breaks, rows.line - 1)});
}

extern "C" void on_row_end(int, void* user) {
  auto& rows = *static_cast<Rows*>(user);
  rows.done.push_back(std::move(rows.row));
  rows.row.clear();
}

// Nothing counts as a blank to trim: RFC 4180 keeps spaces in cells.
extern "C" int no_space(unsigned char) {
  return 0;
}

// The delimiter the header line uses most, comma on a tie; quoted parts do not count.
unsigned char delimiter_of(std::string_view header) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> kDelimiters{',', ';', '\t'};
  bool quoted = false;
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    for (std::size_t d = 0; d < kDelimiters.size() && !quoted; ++d)
      counts[d] += c == kDelimiters[d];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return static_cast<unsigned char>(kDelimiters[static_cast<std::size_t>(most - counts.begin())]);
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

// Parses a coordinate; an error text when it is none the mark file can hold.
std::optional<std::string> coordinate(std::string_view column, std::string_view cell,
                                      std::int32_t& out) {
  const std::string text = trimmed(cell);
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = !digits.empty() && end == digits.data() + digits.size();
  const std::string head = std::string(column) + " is " + Console_Quote(cell);
  if (error == std::errc::result_out_of_range ||
      (whole && (value < std::numeric_limits<std::int32_t>::min() ||
                 value > std::numeric_limits<std::int32_t>::max()))) {
    return head + ", outside the 32-bit range -2147483648 to 2147483647";
  }
  if (!whole || error != std::errc()) {
    const std::size_t mark = text.find_first_of(".,");
    const bool decimal = mark != std::string::npos && mark > 0 &&
                         text.find_first_not_of("-+0123456789.,") == std::string::npos;
    if (decimal) {
      return head + ", not an integer: a decimal " + (text[mark] == ',' ? "comma" : "point") +
             "? The mark file holds whole numbers only: round it, or scale all values";
    }
    return head + ", not an integer";
  }
  if (value == INI_NO_VALUE) {
    return head + ", which a description cannot hold (it stands for \"no value\")";
  }
  out = static_cast<std::int32_t>(value);
  return std::nullopt;
}

class Importer {
 public:
  Importer(Diagnostics& messages, std::string_view where) : messages_(messages), where_(where) {}
  std::vector<QRLFS_Mark> run(std::string_view bytes);

 private:
  void error(std::size_t line, std::string_view kind, std::string text) {
    messages_.add(where_, line, Severity::error, kind, std::move(text));
  }
  void warning(std::size_t line, std::string_view kind, std::string text) {
    messages_.add(where_, line, Severity::warning, kind, std::move(text));
  }
  bool read_header(const std::vector<Cell>& header);
  void read_row(const std::vector<Cell>& row);
  void text(const Cell& cell, std::string_view column, std::span<char> field);

  Diagnostics& messages_;
  std::string where_;
  std::vector<QRLFS_Mark> marks_;
  std::array<std::size_t, 5> index_{};  // the cell of each of kColumns
  std::size_t header_cells_ = 0;
  std::size_t longer_rows_ = 0;
  std::size_t first_longer_ = 0;
};

bool Importer::read_header(const std::vector<Cell>& header) {
  header_cells_ = header.size();
  std::array<bool, 5> found{};
  std::string ignored, missing;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = trimmed(header[i].text);
    const auto it = std::find_if(kColumns.begin(), kColumns.end(),
                                 [&](std::string_view c) { return lower(c) == lower(name); });
    const auto c = static_cast<std::size_t>(it - kColumns.begin());
    if (it == kColumns.end() || found[c]) {
      ignored += (ignored.empty() ? "" : ", ") + Console_Quote(header[i].text);
      continue;
    }
    found[c] = true;
    index_[c] = i;
  }
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    if (!found[c]) missing += (missing.empty() ? "" : ", ") + std::string(kColumns[c]);
  }
  if (!missing.empty()) {
    error(1, "missing columns",
          "missing the column" + std::string(missing.find(',') == std::string::npos ? " " : "s ") +
              missing +
              ": the header must name X, Y, Name, Tel and Info (in any order, "
              "any case)");
    return false;
  }
  if (!ignored.empty()) warning(1, "ignored columns", "ignoring the columns " + ignored);
  return true;
}

void Importer::text(const Cell& cell, std::string_view column, std::span<char> field) {
  const std::string_view value = cell.text;
  if (value.empty()) {
    error(cell.line, "empty cells",
          std::string(column) + " is empty, which would end the marks there");
  } else if (value.find_first_of("\r\n") != std::string_view::npos) {
    error(cell.line, "line breaks",
          std::string(column) + " holds a line break, which a description cannot hold");
  } else if (value.find('\0') != std::string_view::npos) {
    error(cell.line, "NUL bytes",
          std::string(column) + " holds a NUL byte, which a description cannot hold");
  } else {
    const std::size_t length = Utf8_Fit(value, field.size() - 1);
    if (length < value.size()) {
      warning(cell.line, "texts cut",
              std::string(column) + " is " + std::to_string(value.size()) + " bytes, cut to the " +
                  std::to_string(length) + " that fit its field");
    }
    std::copy_n(value.begin(), length, field.begin());
  }
}

void Importer::read_row(const std::vector<Cell>& row) {
  const std::size_t line = row.front().line;
  if (row.size() < header_cells_) {
    error(line, "short rows",
          "the row has " + std::to_string(row.size()) + (row.size() == 1 ? " cell" : " cells") +
              ", the header " + std::to_string(header_cells_));
    return;
  }
  if (row.size() > header_cells_ && longer_rows_++ == 0) first_longer_ = line;
  if (marks_.size() == MAX_GEOMARK) {
    error(line, "rows beyond the limit",
          "more than " + std::to_string(MAX_GEOMARK) + " rows: a map holds at most " +
              std::to_string(MAX_GEOMARK) + " marks");
  }
  QRLFS_Mark mark{};
  for (const std::size_t c : {std::size_t{0}, std::size_t{1}}) {
    const Cell& cell = row[index_[c]];
    if (const auto problem = coordinate(kColumns[c], cell.text, c == 0 ? mark.X : mark.Y)) {
      error(cell.line, "bad coordinates", *problem);
    }
  }
  text(row[index_[2]], "Name", mark.Name);
  text(row[index_[3]], "Tel", mark.Tel);
  text(row[index_[4]], "Info", mark.Info);
  marks_.push_back(mark);
}

std::vector<QRLFS_Mark> Importer::run(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  csv_parser parser{};
  if (csv_init(&parser, 0) != 0) {
    error(1, "memory", "out of memory");
    return marks_;
  }
  csv_set_delim(&parser, delimiter_of(bytes.substr(0, bytes.find('\n'))));
  csv_set_space_func(&parser, no_space);
  Rows rows;
  // Line by line, so that each cell knows the line it ends on.
  bool parsed = true;
  while (!bytes.empty() && parsed) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
    parsed = csv_parse(&parser, bytes.data(), end, on_cell, on_row_end, &rows) == end;
    bytes.remove_prefix(end);
    ++rows.line;
  }
  --rows.line;
  parsed = parsed && csv_fini(&parser, on_cell, on_row_end, &rows) == 0;
  const int problem = csv_error(&parser);
  csv_free(&parser);
  if (!parsed) {
    error(rows.line, "unreadable", std::string("cannot read the CSV: ") + csv_strerror(problem));
    return marks_;
  }
  if (rows.done.empty()) {
    error(1, "no rows", "no header line: the file is empty");
    return marks_;
  }
  if (!read_header(rows.done.front())) return marks_;
  if (rows.done.size() == 1)
    error(1, "no rows", "no rows after the header: there is nothing to import");
  for (std::size_t r = 1; r < rows.done.size(); ++r) read_row(rows.done[r]);
  if (longer_rows_ > 0) {
    warning(first_longer_, "long rows",
            std::to_string(longer_rows_) + (longer_rows_ == 1 ? " row has" : " rows have") +
                " more cells than the header: the extra cells are ignored");
  }
  return marks_;
}

}  // namespace

std::vector<QRLFS_Mark> Import_Csv(std::string_view bytes, std::string_view where,
                                   Diagnostics& messages) {
  return Importer(messages, where).run(bytes);
}
