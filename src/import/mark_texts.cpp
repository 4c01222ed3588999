/*
 * Turns what a source writes into what a mark holds: coordinates as doubles, texts as fixed-size
 * char fields, and a map name as one bounded line. Numbers and texts each try a cheap path first,
 * and go the slower way, which can word a message, only when that one declines. Messages go to the
 * caller's sink at the source's line. A refused text leaves its field zeroed and the mark is still
 * added, whereas a bad coordinate yields no point at all.
 */
#include "import/mark_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "import/builder.h"
#include "import/csv_cells.h"
#include "import/imported.h"
#include "io/utf8.h"
#include "map/map.h"
#include "marks/rules.h"

namespace {

// A decimal of at most 15 digits is an integer below 2^53 over a power of
// ten that a double holds exactly: their quotient, rounded once, is the
// double nearest the decimal, as from_chars reads it.
std::optional<double> short_decimal(std::string_view text) {
  constexpr std::array<double, 16> kTens{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // The sign is set aside and put back at the end, so digits stays unsigned: "-12.345" gives
  // digits 12345 and after_point 3, then 12345 / 1000, negated.
  const bool negative = text.starts_with('-');
  std::size_t i = negative ? 1 : 0;
  // Past more than 15 digits the value wraps, but is not used.
  std::uint64_t digits = 0;
  const auto read_digits = [&text, &i, &digits] {
    const std::size_t from = i;
    // A character below '0' wraps to a large unsigned value, so one comparison refuses both sides
    // of the digit range.
    for (; i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9; ++i) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return i - from;
  };
  const std::size_t whole = read_digits();
  std::size_t after_point = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    after_point = read_digits();
  }
  const std::size_t count = whole + after_point;
  // Leading zeros count towards the 15 as well. The limit also keeps after_point within kTens, so
  // this test must come before the division. "5." and ".5" pass; an empty text, "-" and "." have
  // no digit and do not.
  if (i != text.size() || count == 0 || count > 15) return std::nullopt;
  const double value = static_cast<double>(digits) / kTens[after_point];
  return negative ? -value : value;
}

// A decimal as XML writes it (blanks around it, a sign, a point), read where
// it stands: nearly every coordinate. Anything else goes the long way, which
// says what is wrong.
std::optional<double> xml_decimal(std::string_view text) {
  text = Text_Trimmed(text);
  // from_chars accepts a minus but no leading plus.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (const auto value = short_decimal(text)) return value;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // In fixed format from_chars stops before an exponent, so "1e5" leaves end short of the text's
  // end and is refused. It does read "inf" and "nan", which is why the value must also be finite.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Whether text goes into a field of field_size bytes as it stands: plain,
// not empty and shorter than the field, so that no rule changes it.
bool plain_and_fits(std::string_view text, std::size_t field_size) {
  // Strictly shorter, so that at least one byte of the field is left for the closing NUL.
  return !text.empty() && text.size() < field_size && Rules_Text_Plain(text);
}

}  // namespace

std::optional<std::string> Import_Text_Refused(std::string_view column, std::string_view text,
                                               std::string_view hint) {
  // Tested before the encoding, as a NUL byte is valid UTF-8 and would not be caught there.
  if (text.find('\0') != std::string_view::npos) {
    return std::string(column) + " holds a NUL byte, which a description cannot hold";
  }
  if (!Utf8_Valid(text)) {
    return std::string(column) + " is " + Csv_Shown(text) + ", which is not UTF-8" +
           std::string(hint);
  }
  return std::nullopt;
}

// whole_size serves only the message: a caller that passes just the start of a long text can still
// report its full length.
Import_Fitted Import_Fit_Text(std::string_view column, std::string_view text,
                              std::size_t whole_size, std::span<char> field, std::size_t line,
                              const Import_Messages& messages, std::string& scratch) {
  const Rules_Text fitted = Rules_Fit_Text(text, field.size(), scratch);
  const auto warn = [&](std::string_view kind, std::string message) {
    messages.sink.add(messages.where, line, Severity::warning, kind, std::move(message));
  };
  if (fitted.line_break) warn("line breaks", std::string(column) + std::string(RULES_LINE_BREAK));
  if (fitted.cut) {
    warn("texts cut", std::string(column) + " is " + std::to_string(whole_size) +
                          " bytes, cut to the " + std::to_string(fitted.text.size()) +
                          " that fit its field");
  }
  // Only the fitted bytes are written; the rest of field keeps what the caller put there, so it
  // should come in zeroed, as Import_Add_Geo_Mark does it.
  std::copy(fitted.text.begin(), fitted.text.end(), field.begin());
  return {fitted.cut, fitted.empty};
}

bool Import_Add_Geo_Mark(Import_Builder& into, const Geo_Point& point, const Import_Texts& texts,
                         std::size_t line, std::string& scratch) {
  const Import_Messages& messages = into.messages();
  // Asked before any text is looked at, so a mark that finds no room brings this one error and no
  // warnings about its texts.
  if (into.full()) {
    messages.sink.add(messages.where, line, Severity::error, "marks beyond the limit",
                      "more than " + std::to_string(MAX_GEOMARK) + " points: a map holds at most " +
                          std::to_string(MAX_GEOMARK) + " marks");
    return false;
  }
  // Zeroed, so that the bytes after each copied text are already its closing NUL, and a refused
  // text leaves an empty field.
  Mark_Text mark{};
  // The order must be that of MARK_FIELDS, as index k pairs a text with its field and with its
  // entry in fitting.
  const std::array<std::string_view, MARK_FIELDS.size()> given{texts.name, texts.tel, texts.info};
  Import_Fitting fitting{};
  for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
    const std::string_view column = MARK_FIELDS[k].name;
    const std::span<char> field = MARK_FIELDS[k].of(mark);
    if (plain_and_fits(given[k], field.size())) {
      std::copy(given[k].begin(), given[k].end(), field.begin());
      continue;
    }
    if (const auto refused = Import_Text_Refused(column, given[k])) {
      messages.sink.add(messages.where, line, Severity::error, "texts refused", *refused);
      continue;
    }
    fitting[k] = Import_Fit_Text(column, given[k], given[k].size(), field, line, messages, scratch);
  }
  into.add(line, point, mark, fitting);
  return true;
}

std::optional<Geo_Point> Import_Read_Point(std::string_view lat, std::string_view lon,
                                           std::string_view whose,
                                           std::array<std::string_view, 2> names, std::size_t line,
                                           const Import_Messages& messages) {
  // Filled through the pointers in parts; it is returned only when both halves were read.
  Geo_Point at{};
  bool read = true;
  const std::array<std::tuple<std::string_view, double, double*>, 2> parts{
      {{lat, PLACE_MAX_LATITUDE, &at.lat}, {lon, 180.0, &at.lon}}};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const auto& [text, limit, out] = parts[k];
    // XML writes a number with a point; a comma is a slip that a spreadsheet's reading would hide.
    if (const auto value = xml_decimal(text); value && std::abs(*value) <= limit) {
      *out = *value;
      // The loop goes on after a failure too, so that a point with two bad halves gets both errors
      // at once.
      continue;
    }
    Csv_Number number;
    if (text.find(',') != std::string_view::npos) {
      number.error = std::string(names[k]) + " is " + Csv_Shown(text) +
                     ", not a number as GPX and KML write them: a decimal point, never a comma";
    } else {
      // Reached by a text without a comma that xml_decimal refused or whose value exceeds the
      // limit, such as a longitude of 181. The half counts as read unless this sets an error.
      number = Csv_Degrees(names[k], text, limit, *out);
    }
    if (number.error) {
      messages.sink.add(messages.where, line, Severity::error, "bad coordinates",
                        std::string(whose) + ' ' + *number.error);
      read = false;
    }
  }
  if (!read) return std::nullopt;
  return at;
}

std::string Import_Map_Name(std::string_view given, bool& cut) {
  std::string name(given);
  // Control characters become blanks before the trim, so that a line break at either end goes too:
  // "\nLake\t" ends as "Lake". The cast keeps UTF-8 bytes from 0x80 up from comparing as negative
  // where char is signed, which would blank them.
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
  name = std::string(Text_Trimmed(name));
  constexpr std::size_t kMapNameMost = sizeof(Map_Settings::MapName) - 1;  // and its NUL
  // Must be set before the resize, which brings the name within the limit. A name of 255 bytes is
  // whole, one of 256 is cut.
  cut = name.size() > kMapNameMost;
  name.resize(Utf8_Fit(name, kMapNameMost));
  return name;
}
