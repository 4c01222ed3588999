/*
 * Turns the text of one spreadsheet cell into a coordinate or degrees, or into a message that
 * quotes the cell and hints at the likely slip. The readers trim the cell, drop a leading '+',
 * parse with std::from_chars and accept the result only if the parse reached the last character; a
 * failed cell is then looked at again to word the error. Csv_Degrees reads through Csv_Decimal,
 * while Csv_Coordinate leaves its refusals to not_an_integer. The caller's out is written only on
 * success. Csv_Cell::keep stands apart: it stores a cell's beginning with facts about the whole,
 * for a later reader.
 */
#include "import/csv_cells.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ini/io_ini.h"
#include "io/utf8.h"
#include "marks/rules.h"

namespace {

// Characters that look like a blank but are none, and how to name them.
struct Invisible {
  // The UTF-8 bytes looked for, the escape a message prints in their place, and the words for them
  // in a hint.
  std::string_view bytes, shown, name;
};
constexpr std::array<Invisible, 3> kInvisible{{
    {"\xC2\xA0", "\\u00a0", "a no-break space"},
    {"\xE2\x80\xAF", "\\u202f", "a narrow no-break space"},
    {"\xE2\x80\x89", "\\u2009", "a thin space"},
}};

std::string hex_byte(unsigned char byte) {
  return std::string("\\x") + "0123456789abcdef"[byte >> 4] + "0123456789abcdef"[byte & 0xF];
}

// Empty text is refused, so "12," and ",5" do not pass as digits on both sides of a mark.
bool digits_only(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The separator of digits grouped by thousands (1 234, 1,234,567), or nothing.
std::optional<std::string_view> thousands_separator(std::string_view text) {
  // Each separator is tried alone, so a number that mixes two, such as 1.234,567, counts as
  // grouped by neither.
  for (const std::string_view sep :
       {" ", ",", ".", "'", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89"}) {
    std::string_view rest = text;
    const std::size_t first = rest.find(sep);
    // The leading group has one to three digits: 1234,567 is not grouped.
    if (first == std::string_view::npos || first == 0 || first > 3 ||
        !digits_only(rest.substr(0, first))) {
      continue;
    }
    rest.remove_prefix(first);
    bool grouped = true;
    while (grouped && !rest.empty()) {
      // Each further group is the separator and exactly three digits. For 1,234,567 the rest goes
      // from ",234,567" to ",567" to empty, which is a match; for 12,5 the rest ",5" is too short.
      grouped = rest.starts_with(sep) && rest.size() >= sep.size() + 3 &&
                digits_only(rest.substr(sep.size(), 3));
      rest.remove_prefix(std::min(rest.size(), sep.size() + 3));
    }
    if (grouped) return sep;
  }
  return std::nullopt;
}

// Knows just the separators thousands_separator tries; one added there without a name here would
// be called "a point".
std::string separator_name(std::string_view sep) {
  for (const Invisible& i : kInvisible) {
    if (sep == i.bytes) return std::string(i.name);
  }
  if (sep == " ") return "a blank";
  if (sep == "'") return "an apostrophe";
  return sep == "," ? "a comma" : "a point";
}

// Why text is no integer, with a hint where one helps.
std::string not_an_integer(const std::string& head, std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  // Grouping is tested before the decimal mark because 1,234 fits both: it gets the thousands
  // hint, which also mentions a fraction, while 12,5 falls through to the decimal one.
  if (const auto sep = thousands_separator(digits)) {
    std::string plain;
    for (const char c : text) {
      if (c == '-' || (c >= '0' && c <= '9')) plain += c;
    }
    return head + ", not an integer: digits grouped with " + separator_name(*sep) +
           " as a thousands separator? Write " + plain +
           (*sep == "," || *sep == "." ? " (or, for a decimal fraction, round it)" : "");
  }
  const std::size_t mark = digits.find_first_of(".,");
  if (mark != std::string_view::npos && mark > 0 && digits_only(digits.substr(0, mark)) &&
      digits_only(digits.substr(mark + 1))) {
    return head + ", not an integer: a decimal " + (digits[mark] == ',' ? "comma" : "point") +
           "? The mark file holds whole numbers only: round it, or scale all values";
  }
  return head + ", not an integer";
}

}  // namespace

void Csv_Cell::keep(std::string_view whole, std::size_t at_line) {
  text.assign(whole.substr(0, kKept));
  size = whole.size();
  // Nearly every cell is plain: then it needs none of the closer looks.
  const bool plain = Rules_Text_Plain(whole);
  // The checks run on the whole cell, not on the kept text, whose cut at kKept bytes may split a
  // character. A plain cell is taken to be UTF-8 without NUL or line breaks, so Rules_Text_Plain
  // must stay that strict.
  utf8 = plain || Utf8_Valid(whole);
  nul = !plain && whole.find('\0') != std::string_view::npos;
  line_break = !plain && (whole.find('\n') != std::string_view::npos ||
                          whole.find('\r') != std::string_view::npos);
  line = at_line;
}

std::string Csv_Shown(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  // The limit counts bytes of output, escapes included, and is tested before each character, so
  // the result may run a little past 80 but never ends inside a character or an escape.
  for (; i < text.size() && out.size() < 80;) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const Invisible* invisible = nullptr;
    for (const Invisible& inv : kInvisible) {
      if (text.substr(i).starts_with(inv.bytes)) invisible = &inv;
    }
    std::size_t length = 1;
    if (invisible != nullptr) {
      out += invisible->shown;
      length = invisible->bytes.size();
    } else if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      out += byte == '"' || byte == '\\' ? std::string("\\") + text[i] : hex_byte(byte);
    } else if (byte < 0x80) {
      out += text[i];
    } else {
      // A whole UTF-8 character stays as it is; a byte that begins none is shown in hex.
      length = 2;
      while (length <= 4 && !Utf8_Valid(text.substr(i, length))) ++length;
      if (length > 4 || i + length > text.size()) {
        out += hex_byte(byte);
        length = 1;
      } else {
        out += text.substr(i, length);
      }
    }
    i += length;
  }
  // A cell cut short says so, lest the message show a value the file does not hold.
  return out + (i < text.size() ? "\u2026\"" : "\"");
}

Csv_Number Csv_Coordinate(std::string_view column, std::string_view cell, std::int32_t& out) {
  const std::string_view text = Text_Trimmed(cell);
  std::string_view number = text;
  if (number.starts_with('+')) number.remove_prefix(1);
  // The message's start, made only when there is a message.
  const auto head = [&] { return std::string(column) + " is " + Csv_Shown(cell); };
  // The length test leaves 12.000 alone: parsing stops at its point, and not_an_integer suggests
  // 12000. 12.0 is cut to 12 here; the note is returned only if the number then passes the checks
  // below.
  std::optional<std::string> note;
  // 12.0 is the whole number 12, as a spreadsheet may write it; 12.000 could be twelve thousand.
  if (const std::size_t point = number.find('.');
      point != std::string_view::npos && number.size() - point - 1 != 3 &&
      number.find_first_not_of('0', point + 1) == std::string_view::npos &&
      point + 1 < number.size()) {
    number = number.substr(0, point);
    note = head() + ": taken as the whole number " + std::string(number);
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  const bool whole = !number.empty() && end == number.data() + number.size();
  // Parsing in 64 bits lets 3000000000 be read and then refused by range; a number too long even
  // for that comes back as result_out_of_range. Both get the same message.
  if (error == std::errc::result_out_of_range ||
      (whole && (value < std::numeric_limits<std::int32_t>::min() ||
                 value > std::numeric_limits<std::int32_t>::max()))) {
    return {head() + ", outside the 32-bit range -2147483648 to 2147483647", std::nullopt};
  }
  if (!whole || error != std::errc()) return {not_an_integer(head(), text), std::nullopt};
  if (!Rules_Coordinate_Holds(static_cast<std::int32_t>(value))) {
    return {head() + ", which a description cannot hold (it stands for \"no value\")",
            std::nullopt};
  }
  out = static_cast<std::int32_t>(value);
  return {std::nullopt, note};
}

std::optional<double> Csv_Decimal(std::string_view cell) {
  const std::string_view text = Text_Trimmed(cell);
  std::string number(text.starts_with('+') ? text.substr(1) : text);
  // One comma and no point is a decimal comma, as a spreadsheet in many languages writes it.
  if (std::count(number.begin(), number.end(), ',') == 1 && number.find('.') == std::string::npos) {
    number[number.find(',')] = '.';
  }
  double value = 0;
  // The fixed format stops at an exponent, so 1e5 is refused. It still reads "inf" and "nan",
  // which the isfinite test below turns away.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::fixed);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Csv_Number Csv_Degrees(std::string_view column, std::string_view cell, double limit, double& out) {
  const auto head = [&] { return std::string(column) + " is " + Csv_Shown(cell); };
  const auto value = Csv_Decimal(cell);
  // Plain decimals that no number holds: hundreds of digits before the point, or of zeros after it.
  std::string_view digits = Text_Trimmed(cell);
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  // Csv_Decimal gives the same nullopt for a bad format and for a number out of a double's range;
  // digits with at most one mark point to the latter.
  if (!value && !digits.empty() && digits.find_first_not_of("0123456789.,") == std::string::npos &&
      std::count_if(digits.begin(), digits.end(), [](char c) { return c == '.' || c == ','; }) <=
          1) {
    // A whole part of zeros alone means the value was too small, as with 0. followed by 400 zeros
    // and a 1; any other digit there means it was too large.
    const std::string_view whole = digits.substr(0, digits.find_first_of(".,"));
    if (whole.find_first_not_of('0') == std::string_view::npos) {
      return {head() + ", too near 0 for a number to hold: write 0", std::nullopt};
    }
    return {head() + ", beyond " +
                (limit < 90 ? "the \u00b185.0511\u00b0 a map picture can show" : "\u00b1180\u00b0"),
            std::nullopt};
  }
  if (!value) {
    return {head() +
                ", not a number of degrees: write decimal degrees, such as 48.13726 (south "
                "and west negative)",
            std::nullopt};
  }
  // The limit itself is accepted. A limit below 90 marks a latitude: 120 is then refused with the
  // question about swapping, since it could be a longitude, but 200 could be neither and gets no
  // such hint.
  if (std::abs(*value) > limit) {
    return {
        head() + ", beyond " +
            (limit < 90 ? "the \u00b185.0511\u00b0 a map picture can show" : "\u00b1180\u00b0") +
            (limit < 90 && std::abs(*value) <= 180 ? "; are latitude and longitude swapped?" : ""),
        std::nullopt};
  }
  out = *value;
  return {};
}
