// The CSV reader against libcsv itself: the same cells and rows on every
// generated file however it is cut into pieces, a quote never closed told
// exactly when the parser is left inside one, and each row at its own line.
#include "import/csv_rows.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ini/generate.h"

namespace {

// The cells and row ends as a text, "|" after each cell and "\n" after each row.
struct Collected final : Csv_Visitor {
  std::string seen;
  std::vector<std::size_t> row_lines;
  bool row_begun = false;
  void cell(std::string_view text, std::size_t line) override {
    if (!row_begun) row_lines.push_back(line);
    row_begun = true;
    seen += std::string(text) + "|";
  }
  void row_end() override {
    seen += "\n";
    row_begun = false;
  }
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

// libcsv alone, the whole text in one call: its cells, and whether it ends inside quotes.
std::pair<std::string, bool> oracle(std::string_view text, char delimiter) {
  csv_parser parser{};
  EXPECT_EQ(csv_init(&parser, 0), 0);
  csv_set_space_func(&parser, oracle_no_blank);
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
  std::string seen;
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), oracle_cell, oracle_row, &seen),
            text.size());
  constexpr int kFieldBegun = 2;  // the parser's own state, which only this oracle reads
  const bool unclosed = parser.pstate == kFieldBegun && parser.quoted != 0;
  if (!unclosed) csv_fini(&parser, oracle_cell, oracle_row, &seen);
  csv_free(&parser);
  return {seen, unclosed};
}

TEST(Csv_Reader, ReadsEveryFileAsTheParserDoesInAnyPieces) {
  static const std::vector<std::string> kCells = {
      "",       "abc",         "12",         " a b ",          "\"a, b; c\"", "\"\"",
      "\"x\"",  "a\"b",        "\"a\"\"b\"", "\"two\nlines\"", "x\ry",        "\"open",
      "\"q\"z", "Caf\xc3\xa9", "\t",         "\"cr\r\nlf\"",   "\"\"\"",      "\r",
      "\"a\"\r"};
  std::mt19937 rng(20270102);
  for (int file = 0; file < 3000; ++file) {
    const char delimiter = ",;\t"[pick(rng, 3)];
    const std::string d(1, delimiter);
    std::string csv = "X" + d + "Y" + d + "Name" + (pick(rng, 2) ? "\r\n" : "\n");
    for (std::size_t row = 0, rows = pick(rng, 8); row < rows; ++row) {
      for (std::size_t c = 0, cells = 1 + pick(rng, 6); c < cells; ++c) {
        csv += (c ? d : "") + kCells[pick(rng, kCells.size())];
      }
      if (row + 1 < rows || pick(rng, 2)) {
        const std::size_t end = pick(rng, 5);
        csv += end < 2 ? "\n" : end == 2 ? "\r\n" : end == 3 ? "\r" : "\n\n";
      }
    }
    const auto [expected, unclosed] = oracle(csv, delimiter);
    // Whole, and in pieces cut anywhere (as text converted from another character set comes).
    for (const std::size_t piece : {csv.size() + 1, 1 + pick(rng, 7)}) {
      Collected got;
      Csv_Reader reader(got);
      for (std::size_t at = 0; at < csv.size(); at += piece) {
        ASSERT_TRUE(reader.feed(std::string_view(csv).substr(at, piece)));
      }
      const auto failure = reader.finish();
      ASSERT_EQ(failure.has_value(), unclosed) << "file " << file << ":\n" << csv;
      if (failure) {
        EXPECT_EQ(failure->kind, Csv_Failure::Kind::unclosed_quote);
        continue;
      }
      ASSERT_EQ(got.seen, expected) << "file " << file << ", pieces of " << piece << ":\n" << csv;
    }
  }
}

TEST(Csv_Reader, EachRowAndEachUnclosedQuoteAtItsOwnLine) {
  const struct {
    std::string text;
    std::vector<std::size_t> rows;
    std::optional<std::size_t> unclosed;  // the line of the quote that is never closed
  } cases[] = {
      {"a,b\n\n\nc,d\n", {1, 4}, {}},        {"a\r\n\r\nb\r\n", {1, 3}, {}},
      {"a,\"two\nlines\"\nb\n", {1, 3}, {}}, {"\n\"x\ny\"\n\nz", {2, 5}, {}},
      {"a\nb,\"open\nmore\n", {1, 2}, 2},    {"a\n\n\"open", {1}, 3},
  };
  for (const auto& c : cases) {
    Collected got;
    Csv_Reader reader(got);
    reader.feed(c.text);
    const auto failure = reader.finish();
    EXPECT_EQ(got.row_lines, c.rows) << c.text;
    EXPECT_EQ(failure ? std::optional(failure->line) : std::nullopt, c.unclosed) << c.text;
  }
  // The small files beside a spreadsheet count from the line they start at.
  std::vector<std::size_t> lines;
  std::string why;
  ASSERT_TRUE(Csv_Rows(
      "h\n\n,\n1\n\n2\n", 2,
      [&](std::span<const std::string>, std::size_t line) { lines.push_back(line); }, why));
  EXPECT_EQ(lines, (std::vector<std::size_t>{2, 5, 7}));
}

// The delimiter is the one the first line that holds any uses (a sheet's
// title rows above its header may hold none), however the text comes in pieces.
TEST(Csv_Reader, TitleRowsLeaveTheDelimiterToTheHeader) {
  const struct {
    std::string text, cells;
  } cases[] = {
      {"Museen\n\nStand 2026\nX;Y;Z,W\n1;2;3,4\n", "Museen|\nStand 2026|\nX|Y|Z,W|\n1|2|3,4|\n"},
      {"Museen, Galerien;;\nX;Y\n", "Museen, Galerien|||\nX|Y|\n"},
      {"only\ntitles", "only|\ntitles|\n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {c.text.size(), std::size_t{1}, std::size_t{3}}) {
      Collected got;
      Csv_Reader reader(got);
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        reader.feed(std::string_view(c.text).substr(at, piece));
      }
      EXPECT_FALSE(reader.finish());
      EXPECT_EQ(got.seen, c.cells) << c.text << " in pieces of " << piece;
    }
  }
}

// A long quoted cell, whole or in short pieces, costs the parser few
// reallocations of its buffer (libcsv alone grows it 128 bytes at a time,
// which makes a 4 MiB cell cost time that grows with its square).
TEST(Csv_Reader, LongCellsGrowTheBufferGeometrically) {
  for (const std::size_t piece : {std::size_t{4} << 20, std::size_t{100}}) {
    csv_parser parser{};
    ASSERT_EQ(csv_init(&parser, 0), 0);
    const std::string cell = "\"" + std::string(std::size_t{4} << 20, 'n');
    std::size_t growths = 0, size = csv_get_buffer_size(&parser);
    for (std::size_t at = 0; at < cell.size(); at += piece) {
      ASSERT_TRUE(Csv_Parse_Linear(parser, std::string_view(cell).substr(at, piece), nullptr,
                                   nullptr, nullptr));
      growths += csv_get_buffer_size(&parser) != size;
      size = csv_get_buffer_size(&parser);
    }
    EXPECT_GE(size, cell.size() - 1) << piece;
    EXPECT_LE(growths, 20U) << "pieces of " << piece << " bytes";
    csv_free(&parser);
  }
}

}  // namespace
