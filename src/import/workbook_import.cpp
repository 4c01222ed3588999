/*
 * Reads one sheet of an Excel or OpenDocument workbook and passes its cells, as text, to the
 * Csv_Visitor of a table import. For Excel, the workbook part gives the sheet's relation and the
 * relation its entry; the styles and shared texts must be read before the sheet, whose cells refer
 * to both by index. For OpenDocument a single handler walks the content, zipped or flat. Both
 * paths write numbers and dates through the same helpers, so they read alike. Handlers can end a
 * read early through going(), so the callers ask them for a failure afterwards.
 */
#include "import/workbook_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/xml_reader.h"
#include "import/zip_entries.h"
#include "io/console.h"
#include "io/utf8.h"

namespace {

// A sheet's columns, A to XFD: a cell beyond them is no part of the table.
constexpr std::size_t kMostColumns = 16384;
// A cell's text kept, more than any field or template needs.
constexpr std::size_t kCellKept = std::size_t{64} << 10;
// Text held for one row of an OpenDocument sheet before it is given out.
constexpr std::size_t kRowHeld = std::size_t{1} << 20;

// A missing attribute and an empty one look alike to the callers: both give an empty view. The
// names asked for here carry no namespace prefix.
std::string_view attribute(const Xml_Attributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return {};
}

std::optional<double> number_of(std::string_view text) {
  text = Text_Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number, so "12 km" gives nullopt; from_chars also accepts "inf" and
  // "nan", which are turned away here.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Gives otherwise for an empty text, a sign, a trailing character or a number too large. Blanks
// are not trimmed, so " 3" counts as unreadable.
std::size_t whole_of(std::string_view text, std::size_t otherwise) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : otherwise;
}

// A number as a spreadsheet shows it in full, to 15 significant digits (a
// program may store 48.1371 as 48.137100000000004), in its shortest form; a
// whole one without a point or an exponent, so that 100000 reads as one.
std::string number_text(double exact) {
  std::array<char, 64> buffer{};
  double value = exact;
  const auto rounded = std::to_chars(buffer.data(), buffer.data() + buffer.size(), exact,
                                     std::chars_format::general, 15);
  // Reading the 15 digits back gives the double nearest to them, whose shortest form no longer
  // shows the stray digits.
  std::from_chars(buffer.data(), rounded.ptr, value);
  const double size = std::fabs(value);
  std::to_chars_result written{};
  // Below 1e15 a whole value fits a long long with room to spare; the cast also turns -0 into 0.
  if (size < 1e15 && value == std::floor(value)) {
    written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<long long>(value));
  } else if (size >= 1e-5 && size < 1e15) {
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                            std::chars_format::fixed);
  } else {
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  }
  return {buffer.data(), written.ptr};
}

// What a number in a cell stands for, by the cell's format.
enum class Shown { number, date, time };

std::string two(long long value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(0, 1, '0');
  return text;
}

// A spreadsheet's day number (with the time as its fraction) as a date, a
// time or both; days counted from 1899-12-30, or from 1904-01-01.
std::string date_text(double serial, Shown shown, bool from_1904) {
  // Programs other than Excel count days before 1900 too, below 0; years 1 to 9999.
  if (serial < -693593 || serial > 2958466) return number_text(serial);
  // Rounding down, not towards zero, keeps the time part from going negative: -0.25 is day -1 at
  // 18:00.
  auto day = static_cast<long long>(std::floor(serial));
  auto seconds = std::llround((serial - static_cast<double>(day)) * 86400.0);
  // A time within half a second of midnight rounds up to a full day, which belongs to the next
  // date: 45413.999999 gives 86400 seconds and so becomes day 45414 at 00:00.
  if (seconds == 86400) {
    ++day;
    seconds = 0;
  }
  // Day 60 of the 1900 count is a 29 February that never was, kept for old programs' sake.
  long long z = from_1904 ? day - 24107 : day - (day >= 0 && day < 61 ? 25568 : 25569);
  // By now z counts days from 1970-01-01: day 1 of the 1900 count is 1900-01-01, and days 60 and
  // 61 both come out as 1900-03-01.
  std::string time = two(seconds / 3600) + ":" + two(seconds / 60 % 60);
  if (seconds % 60 != 0) time += ":" + two(seconds % 60);
  if (shown == Shown::time) return time;
  // Days since 1970-01-01 as year, month and day (the civil calendar's rule).
  z += 719468;
  // Day 0 is now 0000-03-01: with years that start in March a leap day comes last and shifts no
  // month. An era is 400 years, 146097 days. Serial 45413 is 19844 days after 1970-01-01, so z is
  // 739312, era 5, of_era 8827, year_of_era 24, of_year 61 and mp 2, which gives 2024-05-01.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long of_era = z - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long mp = (5 * of_year + 2) / 153;
  const long long d = of_year - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = year_of_era + era * 400 + (m <= 2 ? 1 : 0);
  std::string date = std::to_string(y) + "-" + two(m) + "-" + two(d);
  return seconds == 0 ? date : date + " " + time;
}

// A date a cell holds as ISO 8601 text (2024-05-01T10:30:00.000) as a
// serial day is written: 2024-05-01 10:30, without seconds that are zero,
// without a time at midnight.
std::string iso_date_text(std::string_view iso) {
  std::string date(iso.substr(0, iso.find('.')));  // no fractions of a second
  std::replace(date.begin(), date.end(), 'T', ' ');
  if (date.ends_with(" 00:00:00")) date.resize(date.size() - 9);
  // The length keeps the minutes of a time without seconds: "2024-05-01 10:00" has 16 characters
  // and stays, while "2024-05-01 10:30:00" loses its last three.
  if (date.ends_with(":00") && date.size() > 16) date.resize(date.size() - 3);
  return date;
}

// What an Excel number format shows: the built-in ones by their number,
// others by the letters of their code outside quotes and brackets.
Shown shown_by_format(std::size_t id, std::string_view code) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
    return Shown::date;
  }
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Shown::time;
  if (code.empty() || Text_Ascii_Lower(code) == "general") return Shown::number;
  bool date = false, time = false, month = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(code[i] | 0x20);
    if (code[i] == '"') {
      // Quoted letters are text, so 0" days" stays a number format. With no closing quote min
      // gives the end of the code and the loop stops.
      i = std::min(code.find('"', i + 1), code.size());
    } else if (code[i] == '[') {
      i = std::min(code.find(']', i + 1), code.size());
    } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
      ++i;  // the next character stands for itself
    } else {
      date = date || c == 'y' || c == 'd';
      time = time || c == 'h' || c == 's';
      month = month || c == 'm';
    }
  }
  // An m is a month or a minute, so it decides only after the whole code is read: "mmm" is a date,
  // "mm:ss" a time. A code with both a date and a time counts as a date, to which date_text adds
  // the time of day.
  if (date || (month && !time)) return Shown::date;
  return time ? Shown::time : Shown::number;
}

// Reads the archive's entry as XML into handler; false after an error in
// messages, said at where with the entry's name.
bool read_entry(Zip_Entries& zip, std::string_view entry, Xml_Handler& handler,
                Import_Builder& into) {
  Diagnostics& messages = into.messages().sink;
  const std::string where = std::string(into.messages().where) + "/" + std::string(entry);
  Xml_Reader reader(where, handler, messages);
  std::string why;
  // Success here says nothing of the handler's own failures, so callers ask over() or failed()
  // afterwards.
  if (zip.read_xml(entry, reader, why)) return true;
  if (!why.empty())
    messages.add(into.messages().where, std::nullopt, Severity::error, "workbook", why);
  return false;
}

// Opens the workbook's archive; false after an error.
bool open_archive(Zip_Entries& zip, std::string_view bytes, Import_Builder& into) {
  std::string why;
  if (zip.open(bytes, why)) return true;
  into.messages().sink.add(into.messages().where, std::nullopt, Severity::error, "workbook", why);
  return false;
}

void refuse(Import_Builder& into, std::string text) {
  into.messages().sink.add(into.messages().where, std::nullopt, Severity::error, "workbook",
                           std::move(text));
}

// The names of sheets, quoted, for a message.
std::string sheet_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + Console_Quote(name);
  return list;
}

std::string no_sheet(std::string_view sheet, const std::vector<std::string>& names) {
  return "the workbook has no sheet named " + Console_Quote(sheet) + ": its sheets are " +
         sheet_list(names);
}

// ----- Excel: xl/workbook.xml, its relations, the styles, the shared texts, the sheet.

struct Xlsx_Workbook final : Xml_Handler {
  std::vector<std::string> names;
  std::vector<std::string> relations;  // of each sheet, in names' order
  bool from_1904 = false;

  void start(std::string_view name, const Xml_Attributes& attributes, const Xml_Where&) override {
    if (name == "sheet") {
      names.emplace_back(attribute(attributes, "name"));
      relations.emplace_back(attribute(attributes, "id"));
    } else if (name == "workbookPr") {
      const std::string_view value = attribute(attributes, "date1904");
      from_1904 = value == "1" || value == "true";
    }
  }
  void end(std::string_view, std::string_view, std::size_t) override {}
};

struct Xlsx_Relations final : Xml_Handler {
  // A view into the workbook handler's relations, which must outlive the read.
  std::string_view wanted;
  std::string target;

  void start(std::string_view name, const Xml_Attributes& attributes, const Xml_Where&) override {
    if (name == "Relationship" && attribute(attributes, "Id") == wanted) {
      target = attribute(attributes, "Target");
    }
  }
  void end(std::string_view, std::string_view, std::size_t) override {}
};

struct Xlsx_Styles final : Xml_Handler {
  std::vector<std::pair<std::size_t, std::string>> formats;  // the workbook's own
  // A cell's s attribute is an index into this list, so only the xf elements inside cellXfs count;
  // those of cellStyleXfs would shift it.
  std::vector<Shown> cells;                                  // of each cell style
  bool in_cell_styles = false;

  void start(std::string_view name, const Xml_Attributes& attributes, const Xml_Where&) override {
    if (name == "numFmt") {
      formats.emplace_back(whole_of(attribute(attributes, "numFmtId"), 0),
                           attribute(attributes, "formatCode"));
    } else if (name == "cellXfs") {
      in_cell_styles = true;
    } else if (name == "xf" && in_cell_styles) {
      const std::size_t id = whole_of(attribute(attributes, "numFmtId"), 0);
      std::string_view code;
      // The formats must have been read by now, which holds because numFmts precedes cellXfs in a
      // styles part. An id without a code of its own leaves code empty and is judged by its
      // number.
      for (const auto& [format, text] : formats) {
        if (format == id) code = text;
      }
      cells.push_back(shown_by_format(id, code));
    }
  }
  void end(std::string_view name, std::string_view, std::size_t) override {
    if (name == "cellXfs") in_cell_styles = false;
  }
};

// The workbook's shared texts within a budget of memory, kept in blocks
// that never move, so that no growth holds a text twice.
class Xlsx_Shared_Texts final : public Xml_Handler {
 public:
  explicit Xlsx_Shared_Texts(std::size_t budget) : budget_(budget) {}

  void start(std::string_view name, const Xml_Attributes&, const Xml_Where&) override {
    if (name == "si") current_.clear();
    if (name == "rPh") ++phonetic_;  // a reading aid over Japanese text, no part of it
  }
  void end(std::string_view name, std::string_view text, std::size_t) override {
    if (name == "t" && phonetic_ == 0) {
      current_.append(text.substr(0, kCellKept - std::min(kCellKept, current_.size())));
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si") {
      // Kept even when empty, since a cell names a text by its position in this list.
      keep();
    }
  }
  bool going() const override { return !over(); }

  bool over() const { return held_ > budget_; }
  std::size_t count() const { return places_.size(); }
  // i must be below count(), which Xlsx_Sheet checks. The view points into a block and lasts no
  // longer than this object.
  std::string_view at(std::size_t i) const {
    const Place& place = places_[i];
    return std::string_view(blocks_[place.block]).substr(place.at, place.size);
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{256} << 10;  // more than a text is kept
  struct Place {
    std::uint32_t block, at, size;
  };

  void keep() {
    // A text of at most 64 KiB fits an empty block of 256 KiB, and a block takes no text past that
    // size, so its reserved memory is never reallocated.
    if (blocks_.empty() || blocks_.back().size() + current_.size() > kBlock) {
      blocks_.emplace_back().reserve(kBlock);
      held_ += kBlock;
    }
    std::string& block = blocks_.back();
    places_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1),
                       static_cast<std::uint32_t>(block.size()),
                       static_cast<std::uint32_t>(current_.size())});
    block += current_;
    held_ += sizeof(Place);
  }

  std::size_t budget_;
  std::size_t held_ = 0;
  std::vector<std::string> blocks_;
  std::deque<Place> places_;
  std::string current_;
  std::size_t phonetic_ = 0;
};

// The column of a cell reference ("B12" is 1), or nullopt.
std::optional<std::size_t> column_of(std::string_view reference) {
  std::size_t column = 0, letters = 0;
  for (const char c : reference) {
    const char upper = static_cast<char>(c & ~0x20);
    if (upper < 'A' || upper > 'Z') break;
    // Base 26 with A as 1, not 0: "AB" is 1 * 26 + 2 = 28, so column 27 counted from 0. "XFD"
    // gives 16384, the last column kMostColumns allows.
    column = column * 26 + static_cast<std::size_t>(upper - 'A' + 1);
    // Three letters already reach past XFD; stopping here also keeps the sum from overflowing.
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

// Gives the sheet's rows to a Csv_Visitor as their elements close. A cell is gathered while its c
// element is open: start() takes its place, type and style, end() the content of v or t, and
// cell() hands it on. column_ is the next column to give, and row_ the row number passed along
// with a cell. The texts and styles are held by reference and must outlive the reader.
class Xlsx_Sheet final : public Xml_Handler {
 public:
  Xlsx_Sheet(Csv_Visitor& to, const Xlsx_Shared_Texts& texts, const Xlsx_Styles& styles,
             bool from_1904, Import_Builder& into)
      : to_(to), texts_(texts), styles_(styles), from_1904_(from_1904), into_(into) {}

  void start(std::string_view name, const Xml_Attributes& attributes, const Xml_Where&) override {
    if (name == "row") {
      // A row without a number follows the one before it. Rows left out of the file are not given
      // as blank ones; only the number jumps.
      row_ = whole_of(attribute(attributes, "r"), row_ + 1);
      column_ = 0;
    } else if (name == "c") {
      const auto column = column_of(attribute(attributes, "r"));
      // A cell without a reference takes the next free column, and one whose reference points back
      // is put there too, so columns never run backwards.
      target_ = std::max(column.value_or(column_), column_);
      type_ = attribute(attributes, "t");
      style_ = whole_of(attribute(attributes, "s"), 0);
      value_.clear();
      inline_.clear();
    } else if (name == "rPh") {
      ++phonetic_;
    }
  }
  void end(std::string_view name, std::string_view text, std::size_t) override {
    if (name == "v") {
      value_ = text;
    } else if (name == "t" && phonetic_ == 0) {
      inline_.append(text.substr(0, kCellKept - std::min(kCellKept, inline_.size())));
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "c") {
      cell();
    } else if (name == "row") {
      to_.row_end();
    }
  }
  bool going() const override { return !failed_ && !to_.done(); }
  bool failed() const { return failed_; }

 private:
  void cell() {
    // Excel may leave empty cells out, so the gap is filled: after A1, with D1 next, column_ is 1
    // and target_ 3, and two empty cells go first to keep D in its column.
    for (; column_ < target_ && column_ < kMostColumns; ++column_) to_.cell({}, row_);
    if (column_ >= kMostColumns) return;
    to_.cell(value(), row_);
    ++column_;
  }
  // The cell's value as text, by its type and its style.
  std::string value() {
    if (type_ == "s") {
      // Text that is no index becomes SIZE_MAX and so fails the same test as an index past the
      // end.
      const std::size_t i = whole_of(Text_Trimmed(value_), SIZE_MAX);
      if (i >= texts_.count()) {
        failed_ = true;
        into_.messages().sink.add(into_.messages().where, row_, Severity::error, "workbook",
                                  "a cell names shared text " + Console_Quote(value_) +
                                      ", which the workbook does not hold: it is broken");
        return {};
      }
      return std::string(texts_.at(i));
    }
    if (type_ == "inlineStr") return inline_;
    if (type_ == "b") return Text_Trimmed(value_) == "1" ? "TRUE" : "FALSE";
    if (type_ == "d") return iso_date_text(value_);
    if (type_ == "str" || type_ == "e") return value_;
    // A cell with no type, or with n, is a number. An empty cell that has only a style lands here
    // too: number_of gives nullopt and the empty value is returned.
    const auto number = number_of(value_);
    if (!number) return value_;
    const Shown shown = style_ < styles_.cells.size() ? styles_.cells[style_] : Shown::number;
    return shown == Shown::number ? number_text(*number) : date_text(*number, shown, from_1904_);
  }

  Csv_Visitor& to_;
  const Xlsx_Shared_Texts& texts_;
  const Xlsx_Styles& styles_;
  bool from_1904_;
  Import_Builder& into_;
  std::size_t row_ = 0, column_ = 0, target_ = 0, style_ = 0, phonetic_ = 0;
  std::string type_, value_, inline_;
  bool failed_ = false;
};

// A relation's target as the archive names it: relative to xl/, or from the root.
std::string xlsx_entry(std::string_view target) {
  if (target.starts_with("/")) return std::string(target.substr(1));
  std::string entry = "xl/" + std::string(target);
  return entry;
}

// ----- OpenDocument: content.xml, its tables, rows and cells.

class Ods_Content final : public Xml_Handler {
 public:
  Ods_Content(Csv_Visitor& to, std::string_view sheet, Import_Builder& into)
      : to_(to), sheet_(sheet), into_(into) {}

  void start(std::string_view name, const Xml_Attributes& attributes, const Xml_Where&) override {
    if (name == "table") {
      if (depth_ > 0) {
        ++depth_;  // a table inside a cell: no row of the sheet
        return;
      }
      const std::string_view table = attribute(attributes, "name");
      if (names_.size() < 100) names_.emplace_back(table);
      if (!found_ && (sheet_.empty() || table == sheet_)) {
        // depth_ goes from 0 to 1 only for the chosen table, and rows and cells are read only at
        // depth 1, so the rows of other sheets and of tables nested in a cell are passed over.
        found_ = true;
        depth_ = 1;
      }
      return;
    }
    if (depth_ != 1) return;
    if (name == "table-row") {
      repeat_ =
          std::max<std::size_t>(1, whole_of(attribute(attributes, "number-rows-repeated"), 1));
      cells_.clear();
      held_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      // A cell covered by a merged one still takes its column, so it is read like the others.
      in_cell_ = true;
      cell_ = {};
      cell_.repeat =
          std::max<std::size_t>(1, whole_of(attribute(attributes, "number-columns-repeated"), 1));
      type_ = attribute(attributes, "value-type");
      value_ = type_ == "date"      ? attribute(attributes, "date-value")
               : type_ == "time"    ? attribute(attributes, "time-value")
               : type_ == "boolean" ? attribute(attributes, "boolean-value")
                                    : attribute(attributes, "value");
      paragraphs_ = 0;
    } else if (!in_cell_) {
      return;
    } else if (name == "annotation") {
      // A note pinned to the cell has paragraphs of its own; while this count is above 0 nothing
      // is added to the cell's text.
      ++annotation_;
    } else if (annotation_ > 0) {
      return;
    } else if (name == "p" || name == "h") {
      if (paragraphs_++ > 0) add("\n");
      ++paragraph_;
    } else if (name == "s") {
      // A run of spaces is written as one element with a count. The cap of 1024 keeps a huge count
      // from building a huge text.
      add(std::string(std::min<std::size_t>(whole_of(attribute(attributes, "c"), 1), 1024), ' '));
    } else if (name == "tab") {
      add("\t");
    } else if (name == "line-break") {
      add("\n");
    }
  }
  void text(std::string_view piece) override {
    // Blanks between elements are dropped, as they stand outside a paragraph. Text is added piece
    // by piece, so that the spaces, tabs and breaks from start() fall between the pieces in order.
    if (depth_ == 1 && in_cell_ && paragraph_ > 0 && annotation_ == 0) add(piece);
  }
  void end(std::string_view name, std::string_view, std::size_t) override {
    if (depth_ == 0) return;
    if (name == "table") {
      // Leaving the chosen sheet ends the read through going(); the sheets after it are not
      // needed.
      if (--depth_ == 0) done_ = true;
      return;
    }
    if (depth_ != 1) return;
    if (name == "annotation") {
      --annotation_;
    } else if (name == "p" || name == "h") {
      if (annotation_ == 0 && paragraph_ > 0) --paragraph_;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      in_cell_ = false;
      cell_.text = value();
      // A repeated cell counts once, as it is held once; give_row() makes its copies only as it
      // gives them.
      held_ += cell_.text.size();
      if (held_ > kRowHeld) {
        failed_ = true;
        into_.messages().sink.add(into_.messages().where, row_ + 1, Severity::error, "workbook",
                                  "the row holds more than " + std::to_string(kRowHeld >> 20) +
                                      " MiB of text, which no map's row needs");
      }
      cells_.push_back(std::move(cell_));
    } else if (name == "table-row") {
      give_row();
    }
  }
  bool going() const override { return !failed_ && !done_ && !to_.done(); }

  bool found() const { return found_; }
  bool failed() const { return failed_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  struct Cell {
    std::string text;
    std::size_t repeat = 1;
  };

  void add(std::string_view piece) {
    cell_.text.append(piece.substr(0, kCellKept - std::min(kCellKept, cell_.text.size())));
  }
  // The cell's value: the number, date or time it holds, else its text.
  std::string value() {
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      // Takes the stored value, not the text on show: a cell that reads 50% gives 0.5. Without a
      // readable value the text is what is left.
      const auto number = number_of(value_);
      return number ? number_text(*number) : std::move(cell_.text);
    }
    if (type_ == "boolean") return value_ == "true" ? "TRUE" : "FALSE";
    if (type_ == "date" && !value_.empty()) return iso_date_text(value_);
    if (type_ == "time" && value_.starts_with("PT")) {
      // PT10H30M00S
      std::size_t hours = 0, minutes = 0;
      double seconds = 0;
      const std::string_view t = std::string_view(value_).substr(2);
      // "10H30M00S" gives h 2, m 5 and s 8, so hours 10, minutes 30 and seconds 0, and the text is
      // 10:30. Hours are not wrapped at a day: PT36H15M20S gives 36:15:20.
      const std::size_t h = t.find('H'), m = t.find('M'), s = t.find('S');
      if (h != std::string_view::npos) hours = whole_of(t.substr(0, h), 0);
      if (m != std::string_view::npos) {
        const std::size_t from = h == std::string_view::npos ? 0 : h + 1;
        minutes = whole_of(t.substr(from, m - from), 0);
      }
      if (s != std::string_view::npos && m != std::string_view::npos) {
        seconds = number_of(t.substr(m + 1, s - m - 1)).value_or(0);
      }
      std::string text =
          two(static_cast<long long>(hours)) + ":" + two(static_cast<long long>(minutes));
      const auto whole_seconds = std::llround(seconds);
      if (whole_seconds != 0) text += ":" + two(whole_seconds);
      return text;
    }
    return std::move(cell_.text);
  }
  // Gives the row just read, as often as it stands repeated; a blank row is only counted.
  void give_row() {
    while (!cells_.empty() && Text_Trimmed(cells_.back().text).empty()) cells_.pop_back();
    // Blank cells at the end are gone by now. Sheets often close a row with one empty cell
    // repeated to the last column, and end with one blank row repeated many times; adding repeat_
    // keeps later row numbers right without giving those rows.
    if (cells_.empty() || failed_) {
      row_ += repeat_;
      return;
    }
    for (std::size_t r = 0; r < repeat_ && !to_.done(); ++r) {
      ++row_;
      std::size_t column = 0;
      for (const Cell& cell : cells_) {
        // The column limit also ends a huge repeat. Blank cells within the row are given, as they
        // hold the columns after them in place.
        for (std::size_t k = 0; k < cell.repeat && column < kMostColumns; ++k, ++column) {
          to_.cell(cell.text, row_);
        }
      }
      to_.row_end();
    }
  }

  Csv_Visitor& to_;
  std::string_view sheet_;
  Import_Builder& into_;
  std::vector<std::string> names_;
  bool found_ = false, done_ = false, failed_ = false, in_cell_ = false;
  std::size_t depth_ = 0;  // tables open, the sheet's outermost
  std::size_t row_ = 0, repeat_ = 1, held_ = 0;
  std::size_t annotation_ = 0, paragraph_ = 0, paragraphs_ = 0;
  std::vector<Cell> cells_;
  Cell cell_;
  std::string type_, value_;
};

}  // namespace

void Import_Xlsx(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                 const Import_Csv_Columns& columns) {
  Zip_Entries zip;
  if (!open_archive(zip, bytes, into)) return;
  Xlsx_Workbook workbook;
  if (!read_entry(zip, "xl/workbook.xml", workbook, into)) return;
  if (workbook.names.empty()) return refuse(into, "the workbook holds no sheet");
  std::size_t chosen = 0;
  if (!sheet.empty()) {
    chosen = static_cast<std::size_t>(
        std::find(workbook.names.begin(), workbook.names.end(), sheet) - workbook.names.begin());
    if (chosen == workbook.names.size()) return refuse(into, no_sheet(sheet, workbook.names));
  }
  Xlsx_Relations relations;
  relations.wanted = workbook.relations[chosen];
  if (!read_entry(zip, "xl/_rels/workbook.xml.rels", relations, into)) return;
  const std::string entry = xlsx_entry(relations.target);
  if (relations.target.empty() || !zip.has(entry)) {
    return refuse(into, "the workbook's sheet " + Console_Quote(workbook.names[chosen]) +
                            " has no part of its own in the archive: it is broken");
  }
  Xlsx_Styles styles;
  // This part and the shared texts may both be absent: without styles numbers stay plain, and
  // without texts only a cell that names one fails.
  if (zip.has("xl/styles.xml") && !read_entry(zip, "xl/styles.xml", styles, into)) return;
  // A packed part can unfold to far more than its size, so the memory allowed follows the file: a
  // workbook of 1 MiB may hold 6 MiB of texts.
  Xlsx_Shared_Texts texts(2 * bytes.size() + (std::size_t{4} << 20));
  if (zip.has("xl/sharedStrings.xml")) {
    if (!read_entry(zip, "xl/sharedStrings.xml", texts, into)) return;
    if (texts.over()) {
      return refuse(into,
                    "the workbook's texts take more than twice the file plus 4 MiB, "
                    "more than a map's sheet holds");
    }
  }
  Import_Table(into, columns, [&](Csv_Visitor& to) {
    Xlsx_Sheet reader(to, texts, styles, workbook.from_1904, into);
    return read_entry(zip, entry, reader, into) && !reader.failed();
  });
}

namespace {

// The table of an OpenDocument content that read() gives the handler, and its errors.
void import_ods_content(Import_Builder& into, std::string_view sheet,
                        const Import_Csv_Columns& columns,
                        const std::function<bool(Xml_Handler&)>& read) {
  Import_Table(into, columns, [&](Csv_Visitor& to) {
    Ods_Content reader(to, sheet, into);
    // Comes before the question whether the sheet was found, as a read cut short may not have
    // reached it; a second message about a missing sheet would then mislead.
    if (!read(reader) || reader.failed()) return false;
    if (reader.found()) return true;
    refuse(into, reader.names().empty() ? "the spreadsheet holds no sheet"
                                        : no_sheet(sheet, reader.names()));
    return false;
  });
}

}  // namespace

void Import_Ods(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                const Import_Csv_Columns& columns) {
  Zip_Entries zip;
  if (!open_archive(zip, bytes, into)) return;
  import_ods_content(into, sheet, columns, [&](Xml_Handler& reader) {
    return read_entry(zip, "content.xml", reader, into);
  });
}

void Import_Flat_Ods(std::string_view bytes, Import_Builder& into, std::string_view sheet,
                     const Import_Csv_Columns& columns) {
  import_ods_content(into, sheet, columns, [&](Xml_Handler& reader) {
    // The bytes are the XML itself, with the same table elements as content.xml, so the same
    // handler reads them without an archive.
    return Xml_Read(bytes, into.messages().where, reader, into.messages().sink);
  });
}
