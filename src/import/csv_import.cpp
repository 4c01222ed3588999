#include "import/csv_import.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "import/builder.h"
#include "import/csv_cells.h"
#include "import/csv_rows.h"
#include "import/field_names.h"
#include "import/mark_texts.h"
#include "import/text_encoding.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/encoding.h"
#include "io/utf8.h"
#include "marks/rules.h"

namespace {

// The columns read, in the order of Import_Field, as messages name them.
constexpr std::size_t kColumnCount = 7;
constexpr std::size_t kLat = 5, kLon = 6;
std::string_view column_name(std::size_t c) {
  return Import_Fields()[c].column;
}

// The column (in Import_Field's order) a header cell names, or kColumnCount.
std::size_t column_of(std::string_view name) {
  const auto match = Import_Field_Of(name);
  return match ? static_cast<std::size_t>(match->field) : kColumnCount;
}

// Reads cells as they come, a row a mark, and says what is off at its line.
// Of a row it keeps only the five cells it reads, so that no line, however
// many cells it has, takes more memory than its longest cell.
class Importer final : public Csv_Visitor {
 public:
  // rows: the lines are a sheet's rows, and messages call them so.
  Importer(Import_Builder& into, const Import_Csv_Columns& columns, bool rows = false)
      : messages_(into.messages().sink),
        where_(into.messages().where),
        into_(into),
        columns_(columns),
        rows_(rows) {}

  // Called for every cell and every row's end that the parser finds, the header first.
  void cell(std::string_view text, std::size_t line) override;
  void row_end() override;
  // True once no further row can matter (a missing column, too many rows).
  bool done() const override { return done_; }
  // After the last row: what needs them all.
  void finish();

  void error(std::size_t line, std::string_view kind, std::string text) {
    messages_.add(where_, line, Severity::error, kind, std::move(text));
  }
  // The rest of the file cannot be read (a quote never closed, a parser error).
  void unreadable(std::size_t line, std::string_view kind, std::string text) {
    unreadable_ = true;
    error(line, kind, std::move(text));
  }
  void warning(std::size_t line, std::string_view kind, std::string text) {
    messages_.add(where_, line, Severity::warning, kind, std::move(text));
  }
  void note(std::size_t line, std::string_view kind, std::string text) {
    messages_.add(where_, line, Severity::note, kind, std::move(text));
  }

 private:
  static constexpr std::size_t kIgnoredShown = 10;  // ignored column names named in full
  // Rows a sheet may have above its header: a title, a date, a blank row.
  static constexpr std::size_t kTitleRows = 10;

  void header_cell(std::string_view text);
  // Why the row just read is not the header (the columns it lacks); nullopt when it is.
  std::optional<std::string> header_missing();
  // Forgets what a row that was not the header named.
  void forget_header();
  void read_row();
  // The text k (in MARK_FIELDS) the author chose, filled from its columns and fitted.
  Import_Fitted chosen_text(std::size_t k, std::span<char> field);
  // Fits cell into field, and says what that changed.
  Import_Fitted text(const Csv_Cell& cell, std::string_view column, std::span<char> field);
  // The row's place: a pixel, or a point to place.
  void read_place(Mark_Coord& at, Geo_Point& point);

  Diagnostics& messages_;
  std::string where_;
  Import_Builder& into_;
  const Import_Csv_Columns& columns_;
  bool rows_;
  bool geo_ = false;  // the rows give Lat and Lon, not X and Y
  bool header_read_ = false;
  std::size_t header_tries_ = 0;              // rows that were not the header
  std::optional<std::string> first_missing_;  // what the first of them lacked
  bool done_ = false;
  bool unreadable_ = false;
  std::string scratch_;                            // room for a text fitted with changes
  std::size_t column_ = 0;                         // of the next cell in the row
  std::array<std::size_t, kColumnCount> index_{};  // the cell of each column read
  std::array<bool, kColumnCount> found_{};         // in the header
  std::string ignored_;                            // the first ignored column names
  std::size_t ignored_count_ = 0;
  std::size_t header_cells_ = 0;  // up to the last named one
  // The row being read: its five cells, where it starts, whether it has anything.
  std::array<Csv_Cell, kColumnCount> row_{};
  std::vector<std::size_t> chosen_columns_;  // the column of each field the author chose
  std::vector<Csv_Cell> chosen_;             // their cells in the row
  std::size_t row_line_ = 0;
  bool row_blank_ = true;
  bool row_longer_ = false;
  std::size_t longer_rows_ = 0;
  std::size_t first_longer_ = 0;
};

void Importer::header_cell(std::string_view text) {
  const std::string name(Text_Trimmed(text));
  if (name.empty()) return;  // an empty header cell is no column
  header_cells_ = column_ + 1;
  // A column the author chose (--name, --tel, --info) is taken for that, whatever it is named.
  if (const auto w = into_.text_choice().wanted(name)) {
    if (chosen_columns_.size() <= *w) chosen_columns_.resize(*w + 1, SIZE_MAX);
    if (chosen_columns_[*w] == SIZE_MAX) {
      chosen_columns_[*w] = column_;
      return;
    }
  }
  // The author's --columns come before the names files in the field use.
  for (const auto& [field, given] : columns_) {
    if (!Text_Ascii_Same(Text_Trimmed(given), name)) continue;
    found_[static_cast<std::size_t>(field)] = true;
    index_[static_cast<std::size_t>(field)] = column_;
    return;
  }
  const std::size_t c = column_of(name);
  const bool given = std::any_of(columns_.begin(), columns_.end(), [c](const auto& column) {
    return static_cast<std::size_t>(column.first) == c;
  });
  if (c == kColumnCount || found_[c] || given) {
    if (ignored_count_++ < kIgnoredShown) {
      ignored_ += (ignored_.empty() ? "" : ", ") + Console_Quote(text);
    }
    return;
  }
  found_[c] = true;
  index_[c] = column_;
}

std::optional<std::string> Importer::header_missing() {
  // The place comes from X and Y, or from Lat and Lon when X and Y are not both there.
  const bool pixels = found_[0] && found_[1];
  geo_ = !pixels && (found_[kLat] || found_[kLon]);
  std::string missing;
  const Import_Text_Choice& choice = into_.text_choice();
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    // A text the author chose comes from the columns chosen for it.
    const bool chosen = c >= 2 && c < kLat && choice.chosen(c - 2);
    const bool wanted = c < 2 ? !geo_ : ((c < kLat && !chosen) || (c >= kLat && geo_));
    if (wanted && !found_[c])
      missing += (missing.empty() ? "" : ", ") + std::string(column_name(c));
    if (!wanted && found_[c] && ignored_count_++ < kIgnoredShown) {
      ignored_ += (ignored_.empty() ? "" : ", ") + std::string(column_name(c));
    }
  }
  chosen_columns_.resize(choice.fields().size(), SIZE_MAX);
  for (std::size_t w = 0; w < choice.fields().size(); ++w) {
    if (chosen_columns_[w] == SIZE_MAX) {
      missing += (missing.empty() ? "" : ", ") + Console_Quote(choice.fields()[w]) +
                 " (chosen with --name, --tel or --info)";
    }
  }
  if (!missing.empty()) {
    return "missing the column" + std::string(missing.find(',') == std::string::npos ? " " : "s ") +
           missing +
           ": the header must name X and Y (or Lat and Lon), Name, Tel and Info (in any order, "
           "any case)";
  }
  if (ignored_count_ > kIgnoredShown) {
    ignored_ += " and " + std::to_string(ignored_count_ - kIgnoredShown) + " more";
  }
  if (!ignored_.empty()) warning(row_line_, "ignored columns", "ignoring the columns " + ignored_);
  return std::nullopt;
}

void Importer::forget_header() {
  chosen_columns_.clear();
  geo_ = false;
  index_ = {};
  found_ = {};
  ignored_.clear();
  ignored_count_ = 0;
  header_cells_ = 0;
}

void Importer::cell(std::string_view text, std::size_t line) {
  if (done_) return;
  if (column_ == 0) row_line_ = line;
  if (!header_read_) {
    header_cell(text);
  } else {
    const bool blank = Text_Trimmed(text).empty();
    row_blank_ = row_blank_ && blank;
    row_longer_ = row_longer_ || (column_ >= header_cells_ && !blank);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (index_[c] == column_) {
        row_[c].keep(text, line);
      }
    }
    for (std::size_t w = 0; w < chosen_columns_.size(); ++w) {
      if (chosen_columns_[w] == column_) chosen_[w].keep(text, line);
    }
  }
  ++column_;
}

void Importer::row_end() {
  if (!done_ && column_ > 0) {
    if (header_read_) {
      read_row();
    } else if (const auto missing = header_missing()) {
      // The header is the first row that names the columns: those above are the sheet's titles.
      if (!first_missing_) first_missing_ = *missing;
      forget_header();
      if (++header_tries_ == kTitleRows) {
        error(1, "missing columns", *first_missing_);
        header_read_ = done_ = true;
      }
    } else {
      header_read_ = true;
      if (header_tries_ > 0) {
        note(row_line_, "header below titles",
             "the header stands here, at " + std::string(rows_ ? "row " : "line ") +
                 std::to_string(row_line_) + ": the rows above it are taken as the sheet's titles");
      }
    }
  }
  column_ = 0;
  for (Csv_Cell& cell : row_) cell.keep({}, 0);  // emptied, the room kept for the next row
  chosen_.resize(chosen_columns_.size());
  for (Csv_Cell& cell : chosen_) cell.keep({}, 0);
  row_blank_ = true;
  row_longer_ = false;
}

Import_Fitted Importer::text(const Csv_Cell& cell, std::string_view column, std::span<char> field) {
  // The cell's kept beginning stands for the whole, which holds what its flags say.
  if (cell.nul || !cell.utf8) {
    error(cell.line, cell.nul ? "NUL bytes" : "texts not UTF-8",
          *Import_Text_Refused(column, cell.nul ? std::string_view("\0", 1) : cell.text,
                               ": save the CSV as \"CSV UTF-8\", or name its character set with "
                               "--encoding (windows-1252 for most spreadsheets on Windows)"));
    return {};
  }
  return Import_Fit_Text(column, cell.text, cell.size, field, cell.line, {where_, messages_},
                         scratch_);
}

Import_Fitted Importer::chosen_text(std::size_t k, std::span<char> field) {
  const Import_Text_Choice& choice = into_.text_choice();
  std::vector<std::string> values(choice.fields().size());
  for (std::size_t w = 0; w < values.size(); ++w) {
    const Csv_Cell& cell = chosen_[w];
    if (cell.nul || !cell.utf8) return text(cell, choice.fields()[w], field);  // refused there
    values[w] = cell.text;
  }
  const std::string filled = choice.fill(k, values);
  Csv_Cell whole;
  whole.keep(filled, row_line_);
  return text(whole, MARK_FIELDS[k].name, field);
}

void Importer::read_place(Mark_Coord& at, Geo_Point& point) {
  if (!geo_) {
    for (const std::size_t c : {std::size_t{0}, std::size_t{1}}) {
      const Csv_Number number = Csv_Coordinate(column_name(c), row_[c].text, c == 0 ? at.X : at.Y);
      if (number.error) error(row_[c].line, "bad coordinates", *number.error);
      if (number.note) note(row_[c].line, "whole numbers written with a point", *number.note);
    }
    return;
  }
  for (const std::size_t c : {kLat, kLon}) {
    const Csv_Number number =
        Csv_Degrees(column_name(c), row_[c].text, c == kLat ? PLACE_MAX_LATITUDE : 180.0,
                    c == kLat ? point.lat : point.lon);
    if (number.error) error(row_[c].line, "bad coordinates", *number.error);
  }
}

void Importer::read_row() {
  // Rows of nothing but delimiters or blanks, as spreadsheets leave below the data.
  if (row_blank_) return;
  if (row_longer_ && longer_rows_++ == 0) first_longer_ = row_line_;
  if (into_.full()) {
    error(row_line_, "rows beyond the limit",
          "more than " + std::to_string(MAX_GEOMARK) + " rows: a map holds at most " +
              std::to_string(MAX_GEOMARK) + " marks");
    done_ = true;
    return;
  }
  // Missing trailing cells read as empty, as a spreadsheet leaves them off.
  for (Csv_Cell& cell : row_) {
    if (cell.line == 0) cell.line = row_line_;
  }
  Mark_Coord at{};
  Geo_Point point{};
  Mark_Text mark{};
  read_place(at, point);
  Import_Fitting fitting{};
  for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
    const Mark_Field& field = MARK_FIELDS[k];
    fitting[k] = into_.text_choice().chosen(k) ? chosen_text(k, field.of(mark))
                                               : text(row_[2 + k], field.name, field.of(mark));
  }
  if (geo_) {
    into_.add(row_line_, point, mark, fitting);
  } else {
    into_.add(row_line_, at, mark, fitting);
  }
}

void Importer::finish() {
  // A file whose first cell opens a quote that never closes is that one slip, not also empty.
  if (!header_read_ && !unreadable_) {
    if (first_missing_) {
      error(1, "missing columns", *first_missing_);
    } else {
      error(1, "no rows", "no header line: the file is empty");
    }
  }
  if (header_read_ && !done_ && into_.count() == 0) {
    error(1, "no rows", "no rows after the header: there is nothing to import");
  }
  if (longer_rows_ > 0) {
    warning(first_longer_, "long rows",
            std::to_string(longer_rows_) + (longer_rows_ == 1 ? " row has" : " rows have") +
                " more cells than the header: the extra cells are ignored");
  }
}

// The line of the byte at offset.
std::size_t line_at(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Why the bytes at bad have no character in the encoding: a byte of a
// one-byte set; a UTF-16 unit (two bytes) that is half of a pair, or one
// byte left at the end.
std::string undecodable(std::string_view bytes, std::size_t bad, std::string_view encoding) {
  if (!Encoding_Is_Utf16(encoding)) {
    return "the byte " + Csv_Shown(bytes.substr(bad, 1)) + " is no character of " +
           std::string(encoding);
  }
  if (bad + 1 >= bytes.size()) {
    return "the file ends in half a UTF-16 character: the byte " + Csv_Shown(bytes.substr(bad, 1)) +
           " is left over";
  }
  return "the UTF-16 unit " + Csv_Shown(bytes.substr(bad, 2)) +
         " is half of a surrogate pair without its other half";
}

}  // namespace

void Import_Csv(std::string_view bytes, Import_Builder& into, std::string_view encoding,
                const Import_Csv_Columns& columns) {
  into.call_marks("row", "rows");
  // Text in another character set is turned into UTF-8 a piece at a time, never held twice.
  constexpr std::size_t kPiece = std::size_t{256} << 10;
  Diagnostics& messages = into.messages().sink;
  const std::string_view where = into.messages().where;
  Importer importer(into, columns);
  Csv_Reader reader(importer);
  bool first = true;
  const auto feed = [&](std::string_view text) {
    if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    first = false;
    return reader.feed(text);
  };
  const Import_Encoding chosen = Import_Choose_Encoding(bytes, encoding);
  if (chosen.error) {
    messages.add(where, std::nullopt, Severity::error, "unreadable", *chosen.error);
    return;
  }
  if (chosen.note) messages.add(where, std::nullopt, Severity::note, "encoding", *chosen.note);
  encoding = chosen.name;
  std::size_t bad = 0;
  if (encoding.empty()) {
    feed(bytes);
  } else if (!Encoding_Decode_Pieces(bytes, encoding, kPiece, bad, feed)) {
    importer.error(line_at(bytes, bad), "unreadable", undecodable(bytes, bad, encoding));
    return;
  }
  if (const auto failure = reader.finish()) {
    switch (failure->kind) {
      case Csv_Failure::Kind::memory:
        importer.error(1, "memory", "out of memory");
        break;
      case Csv_Failure::Kind::unreadable:
        importer.unreadable(failure->line, "unreadable", "cannot read the CSV: " + failure->why);
        break;
      case Csv_Failure::Kind::unclosed_quote:
        importer.unreadable(failure->line, "unclosed quotes",
                            "a quote opens a cell here and is never closed, so the rest of the "
                            "file would be one cell: close it with another \"");
        break;
    }
  }
  importer.finish();
}

void Import_Table(Import_Builder& into, const Import_Csv_Columns& columns,
                  const std::function<bool(Csv_Visitor&)>& read) {
  into.call_marks("row", "rows");
  Importer importer(into, columns, true);
  if (read(importer)) importer.finish();
}
