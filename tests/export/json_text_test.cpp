// The one-pass JSON of the json export and the map page against the same
// documents built and written by a JSON library, on generated marks full of
// what escaping and UTF-8 repair must get right.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "export/html.h"
#include "export/html_page.h"
#include "export/json.h"
#include "io/diagnostics.h"
#include "support.h"

namespace {

using Ordered = nlohmann::ordered_json;
// By default the library's dump throws on a string that is not valid UTF-8. With replace it writes
// U+FFFD instead, which the stray and cut sequences made by fill depend on.
constexpr auto kReplace = Ordered::error_handler_t::replace;

// A field as the device reads it: up to its NUL, and never its last byte.
std::string field_text(const char* field, std::size_t size) {
  // Limiting strnlen to size - 1 covers both odd cases of fill: a field of N bytes without a NUL
  // gives its first N - 1 bytes, and an 'x' in the last byte is not seen.
  return std::string(field, strnlen(field, size - 1));
}

// ordered_json keeps the keys in the order they are inserted, and the comparison is byte for byte,
// so the order written here (index, x, y, name, tel, info) is part of what is tested.
std::string library_json(const std::vector<Test_Mark>& marks) {
  Ordered list = Ordered::array();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Test_Mark& m = marks[i];
    list.push_back({{"index", i},
                    {"x", m.X},
                    {"y", m.Y},
                    {"name", field_text(m.Name.data(), m.Name.size())},
                    {"tel", field_text(m.Tel.data(), m.Tel.size())},
                    {"info", field_text(m.Info.data(), m.Info.size())}});
  }
  // The indent is 2 spaces, and false for ensure_ascii leaves valid UTF-8 as it is rather than
  // turning it into escapes. dump ends without a line end, hence the added one.
  return Ordered{{"marks", std::move(list)}}.dump(2, ' ', false, kReplace) + "\n";
}

// The expected page is the head with the title filled in, one JSON object about the whole map,
// then the marks in pieces, each after its own HTML_PAGE_MARKS, and the tail.
std::string library_page(const std::vector<Test_Mark>& marks, const Export_Options& options) {
  // JSON as it may stand in <script>.
  const auto safe = [](const Ordered& value) {
    std::string text;
    for (const char c : value.dump(-1, ' ', false, kReplace)) {
      // JSON uses these three characters only inside strings, so they can be replaced in the
      // dumped text without touching its syntax, and a parser still reads the same value. Left
      // alone, a closing script tag in a name would end the script element early.
      text += c == '<'   ? "\\u003c"
              : c == '>' ? "\\u003e"
              : c == '&' ? "\\u0026"
                         : std::string(1, c);
    }
    return text;
  };
  // The marks sharing a position, and a name: found pair by pair.
  const auto sharing = [&](auto same) {
    Ordered lists = Ordered::array();
    std::vector<bool> listed(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      Ordered shared = {i};
      for (std::size_t j = i + 1; j < marks.size(); ++j) {
        // Equality is transitive, so comparing with the first of a group finds them all, and
        // listed keeps its later members from opening a group of their own. If marks 0, 2 and 5
        // share a place, i = 0 collects [0,2,5], and at i = 2 nothing is added, so the lone [2] is
        // dropped below.
        if (!listed[i] && same(marks[i], marks[j])) shared.push_back(j), listed[j] = true;
      }
      if (shared.size() > 1) lists.push_back(std::move(shared));
    }
    return lists;
  };
  const auto name = [](const Test_Mark& m) { return field_text(m.Name.data(), m.Name.size()); };
  // The title stands in the markup as HTML text, where the head holds its place twice.
  std::string head(HTML_PAGE_HEAD);
  const std::string title = options.map_name.empty() ? "Marks" : options.map_name;
  std::string escaped;
  for (const char c : title) {
    escaped += c == '&'   ? "&amp;"
               : c == '<' ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
  }
  for (std::size_t at; (at = head.find("@PAGE_TITLE@")) != std::string::npos;) {
    head.replace(at, 12, escaped);
  }
  std::string page = head + safe({{"title", options.map_name.empty() ? "Marks" : options.map_name},
                                  {"source", options.source},
                                  {"together", sharing([](const Test_Mark& a, const Test_Mark& b) {
                                     return a.X == b.X && a.Y == b.Y;
                                   })},
                                  {"sameName", sharing([&](const Test_Mark& a, const Test_Mark& b) {
                                     return name(a) == name(b);
                                   })}});
  for (std::size_t first = 0; first < marks.size(); first += HTML_MARKS_A_PIECE) {
    Ordered piece = Ordered::array();
    for (std::size_t i = first; i < marks.size() && i < first + HTML_MARKS_A_PIECE; ++i) {
      const Test_Mark& m = marks[i];
      // Within a piece a mark is a bare array, [x, y, name, tel, info], not an object with keys,
      // so only the order tells the values apart.
      piece.push_back({m.X, m.Y, name(m), field_text(m.Tel.data(), m.Tel.size()),
                       field_text(m.Info.data(), m.Info.size())});
    }
    page += std::string(HTML_PAGE_MARKS) + safe(piece);
  }
  return page + std::string(HTML_PAGE_TAIL);
}

// A text of hard bytes: quotes, backslashes, control bytes, markup, valid
// UTF-8 of every length, stray and cut sequences, overlong forms, surrogates.
template <std::size_t N>
void fill(std::array<char, N>& field, std::mt19937& rng) {
  static const std::vector<std::string> kPieces = {"a",
                                                   "Hof ",
                                                   "\"",
                                                   "\\",
                                                   "/",
                                                   "\b",
                                                   "\f",
                                                   "\n",
                                                   "\r",
                                                   "\t",
                                                   "\x01",
                                                   "\x1f",
                                                   "\x7f",
                                                   "<",
                                                   ">",
                                                   "&",
                                                   "</script>",
                                                   "\xc3\xa9",
                                                   "\xe2\x82\xac",
                                                   "\xf0\x9f\x98\x80",
                                                   "\xc3",
                                                   "\xe2\x82",
                                                   "\xf0\x9f\x98",
                                                   "\x80",
                                                   "\xbf",
                                                   "\xc0\xaf",
                                                   "\xc1\xbf",
                                                   "\xe0\x80\xaf",
                                                   "\xed\xa0\x80",
                                                   "\xf4\x90\x80\x80",
                                                   "\xf5",
                                                   "\xff",
                                                   "\xfe",
                                                   "\xe0\xa0",
                                                   "\xf0\x90"};
  field.fill('\0');
  // length runs from 0 to N inclusive and is a lower limit: whole pieces are added until it is
  // reached, and the copy cuts at N, perhaps inside a character. Neighbours can also join up, as
  // \xc3 followed by \x80 does to one valid character.
  const std::size_t length = rng() % (N + 1);
  std::string text;
  while (text.size() < length) text += kPieces[rng() % kPieces.size()];
  // Sometimes the field is full (no NUL), sometimes bytes hide after the NUL.
  for (std::size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
  if (length < N && rng() % 4 == 0) field[N - 1] = 'x';
}

std::vector<Test_Mark> generated_marks(std::mt19937& rng) {
  std::vector<Test_Mark> marks(rng() % 8 == 0 ? 128 + rng() % 160 : rng() % 6);  // some in pieces
  for (std::size_t i = 0; i < marks.size(); ++i) {
    Test_Mark& m = marks[i];
    fill(m.Name, rng);
    fill(m.Tel, rng);
    fill(m.Info, rng);
    m.X = static_cast<std::int32_t>(rng());
    m.Y = static_cast<std::int32_t>(rng());
    // Now and then the place or the name of an earlier mark, for the page's problems.
    if (i > 0 && rng() % 3 == 0) {
      // The check that i > 0 keeps rng() % i from dividing by zero. Random 32-bit coordinates
      // hardly ever meet by chance, so without these copies the together list would stay nearly
      // empty.
      const Test_Mark& other = marks[rng() % i];
      m.X = other.X;
      m.Y = other.Y;
    }
    if (i > 0 && rng() % 3 == 0) m.Name = marks[rng() % i].Name;
  }
  return marks;
}

TEST(Json_Text, ExportsMatchTheLibraryByteForByte) {
  // A fixed seed and mt19937, whose output the standard lays down, give the same marks in every
  // run, so a failing round can be reproduced by its number.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 3000; ++round) {
    const std::vector<Test_Mark> marks = generated_marks(rng);
    const Marks value = marks_of(marks);
    Diagnostics messages;
    Export_Warnings warnings{messages, "m.qrl"};
    // Every third round leaves the map name empty to reach the fallback title. The others carry an
    // accent, markup and a control byte, and the source always holds \xff, which is not valid
    // UTF-8.
    Export_Options options{round % 3 == 0 ? "" : "Caf\xc3\xa9 <b>&\x01", "m\xff.qrl"};
    ASSERT_EQ((exported(Export_Json, value, options, warnings)), library_json(marks))
        << "round " << round;
    ASSERT_EQ((exported(Export_Html, value, options, warnings)), library_page(marks, options))
        << "round " << round;
  }
}

}  // namespace
