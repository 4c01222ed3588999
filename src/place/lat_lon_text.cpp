/*
 * Turns a written point into a latitude and a longitude. Place_Read_Lat_Lon first makes
 * typographic marks plain, then split cuts the text into tokens and gathers them into coordinates,
 * degrees makes one number of each, and the hemispheres settle which is the latitude. A step that
 * fails puts its reason in why and ends the reading, so why has a meaning only when no point comes
 * back.
 */
#include "place/lat_lon_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// One coordinate as written: up to degrees, minutes and seconds, and its hemisphere.
struct Coordinate {
  std::vector<double> parts;  // degrees, then minutes, then seconds
  char hemisphere = 0;        // N, S, E, W, or 0
  bool negative = false;
};

// The text with the marks web maps use for minutes and seconds as ' and ".
std::string plain_marks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [mark, plain] :
         std::array<std::pair<std::string_view, char>, 6>{{{"\u2032", '\''},
                                                           {"\u2019", '\''},
                                                           {"\u2033", '"'},
                                                           {"\u201D", '"'},
                                                           {"\u00B0", 'd'},
                                                           {"\u00BA", 'd'}}}) {
      if (text.substr(i).starts_with(mark)) {
        out += plain;
        i += mark.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

bool hemisphere_letter(char c) {
  return std::string_view("NSEWnsew").find(c) != std::string_view::npos;
}

// A piece of the text: a number with the mark after it ('d' degrees, '\'' minutes,
// '"' seconds, or 0), a hemisphere letter, or a separator (a comma, a semicolon).
struct Token {
  enum class Kind { number, letter, separator } kind;
  double value = 0;
  char mark = 0;
};

bool tokens_of(const std::string& text, std::vector<Token>& out, std::string& why) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == ',' || c == ';') {
      out.push_back({Token::Kind::separator});
      ++i;
    } else if (hemisphere_letter(c)) {
      out.push_back({Token::Kind::letter, 0, static_cast<char>(c & ~0x20)});
      ++i;
    } else if (c == 'd' || c == '\'' || c == '"') {
      // A mark belongs to the number just before it, and a number takes only one, so 48dd is
      // refused.
      if (out.empty() || out.back().kind != Token::Kind::number || out.back().mark != 0) {
        why = "has a mark of degrees, minutes or seconds where no number stands before it";
        return false;
      }
      out.back().mark = c;
      ++i;
    } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
      // from_chars takes a leading minus but no plus, so a plus is stepped over.
      const std::size_t start = c == '+' ? i + 1 : i;
      double value = 0;
      const auto [end, error] =
          std::from_chars(text.data() + start, text.data() + text.size(), value);
      // from_chars also accepts -inf, so a result without an error must still be tested for being
      // finite.
      if (error != std::errc() || !std::isfinite(value)) {
        why = "has \"" + text.substr(i, 12) + "\" where a number should stand";
        return false;
      }
      out.push_back({Token::Kind::number, value, 0});
      // The number ends where from_chars stopped, so the E of 11.5E is left to be a hemisphere
      // letter.
      i = static_cast<std::size_t>(end - text.data());
    } else {
      why = std::string("has '") + c + "', which no way of writing a point holds";
      return false;
    }
  }
  return true;
}

// The coordinates the tokens say. With hemisphere letters, each letter
// begins its coordinate when the text begins with one, else ends it; with
// marks alone, a number marked as degrees begins one; with neither, each
// number is one. Separators always end one.
bool split(const std::string& text, std::vector<Coordinate>& out, std::string& why) {
  std::vector<Token> tokens;
  if (!tokens_of(text, tokens, why)) return false;
  bool letters = false, marks = false;
  // The whole text is looked through first, because a letter or mark near the end changes how the
  // numbers before it are grouped.
  for (const Token& token : tokens) {
    letters = letters || token.kind == Token::Kind::letter;
    marks = marks || (token.kind == Token::Kind::number && token.mark != 0);
  }
  const bool letter_first = !tokens.empty() && tokens.front().kind == Token::Kind::letter;
  out.assign(1, Coordinate{});
  // Opens a new coordinate only when the last one holds something, so in "48.1, 11.5" the comma
  // and the number after it open just one between them.
  const auto begin = [&out] {
    if (!out.back().parts.empty() || out.back().hemisphere != 0) out.emplace_back();
  };
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::separator:
        begin();
        break;
      case Token::Kind::letter:
        if (letter_first) {
          begin();
          out.back().hemisphere = token.mark;
        } else {
          // A letter with no number since the last one has nothing to close, like the second N in
          // 48 N N.
          if (out.back().hemisphere != 0 || out.back().parts.empty()) {
            why = "has a hemisphere letter where no coordinate stands before it";
            return false;
          }
          out.back().hemisphere = token.mark;
          out.emplace_back();
        }
        break;
      case Token::Kind::number: {
        // Without letters, 48d 8' 11d 33' splits at each d and 48.1 11.5 at each number; with
        // letters the numbers just gather, as in 48 8 27.6 N.
        const bool starts = letters ? false : marks ? token.mark == 'd' : true;
        if (starts) begin();
        Coordinate& now = out.back();
        // -0 equals 0, so its sign is tested apart: -0d 30' must come out as -0.5 and not 0.5.
        if (token.value < 0 || (token.value == 0 && std::signbit(token.value))) {
          if (!now.parts.empty()) {
            why = "has a minus sign inside a coordinate";
            return false;
          }
          now.negative = true;
        }
        if (now.parts.size() == 3) {
          why = "has more than degrees, minutes and seconds in one coordinate";
          return false;
        }
        // Stored without its sign, since the sign applies to the sum of the parts and not to the
        // degrees alone.
        now.parts.push_back(std::abs(token.value));
        break;
      }
    }
  }
  while (!out.empty() && out.back().parts.empty() && out.back().hemisphere == 0) out.pop_back();
  return true;
}

// The degrees a coordinate says; nullopt, with why, when its minutes or seconds are 60 or more.
std::optional<double> degrees(const Coordinate& c, std::string& why) {
  double value = 0;
  for (std::size_t k = 0; k < c.parts.size(); ++k) {
    if (k > 0 && (c.parts[k] < 0 || c.parts[k] >= 60)) {
      why = "has " + std::string(k == 1 ? "minutes" : "seconds") + " of 60 or more";
      return std::nullopt;
    }
    // 48 8 27.6 gives 48 + 8/60 + 27.6/3600 = 48.141.
    value += c.parts[k] / std::pow(60.0, static_cast<double>(k));
  }
  const bool south_or_west = c.hemisphere == 'S' || c.hemisphere == 'W';
  // A minus together with S or W negates only once, so -33 S is -33.
  return c.negative || south_or_west ? -value : value;
}

}  // namespace

std::optional<Geo_Point> Place_Read_Lat_Lon(std::string_view given, std::string& why) {
  std::vector<Coordinate> coordinates;
  if (!split(plain_marks(given), coordinates, why)) return std::nullopt;
  // A hemisphere letter alone makes a coordinate without parts, which degrees would read as 0, so
  // the parts are tested too.
  if (coordinates.size() != 2 || coordinates[0].parts.empty() || coordinates[1].parts.empty()) {
    why =
        "is not a latitude and a longitude (such as 48.1410, 11.5660 or 48°08'27.6\"N "
        "11°33'57.6\"E)";
    return std::nullopt;
  }
  const auto first = degrees(coordinates[0], why);
  const auto second = degrees(coordinates[1], why);
  if (!first || !second) return std::nullopt;
  // Latitude comes first unless a letter says otherwise; one letter is enough, so 11.5 E, 48.1 has
  // the latitude 48.1.
  const bool first_lon = coordinates[0].hemisphere == 'E' || coordinates[0].hemisphere == 'W';
  const bool second_lat = coordinates[1].hemisphere == 'N' || coordinates[1].hemisphere == 'S';
  // Two letters must name different axes: N with S is refused just as N with N is, and likewise E
  // with W.
  if ((first_lon && coordinates[1].hemisphere != 0 && !second_lat) ||
      (!first_lon && coordinates[0].hemisphere != 0 && coordinates[1].hemisphere != 0 &&
       second_lat)) {
    why = "names one hemisphere twice";
    return std::nullopt;
  }
  const Geo_Point at =
      first_lon || second_lat ? Geo_Point{*second, *first} : Geo_Point{*first, *second};
  if (std::abs(at.lat) > 90 || std::abs(at.lon) > 180) {
    why = "lies beyond 90 degrees of latitude or 180 of longitude";
    return std::nullopt;
  }
  return at;
}
