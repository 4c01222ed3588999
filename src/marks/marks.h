// marks.h - the marks as the mark file lays them out, and the one value
// that carries them.
//
// A mark is a coordinate entry (Mark_Coord) and a text record (Mark_Text),
// each the byte image of its part of the mark file. A Marks value holds both
// tables for up to MAX_GEOMARK marks and how many of them are marks. The
// loader fills one from a description, the mark-file reader from a file,
// the import from a spreadsheet; the writer, the listing and every export
// read one. No other type carries a mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/huge_pages.h"

// Capacity of the mark tables; mark indexes run from 0 to 8159.
inline constexpr std::size_t MAX_GEOMARK = 8160;

// Coordinates of one mark; its byte image (on a little-endian host) is a
// coordinate entry of the mark file.
struct Mark_Coord {
  std::int32_t X;
  std::int32_t Y;
};
static_assert(sizeof(Mark_Coord) == 8 && offsetof(Mark_Coord, Y) == 4);

// Texts of one mark, each NUL-terminated and zero-padded, packed without gaps:
// its byte image is a text record of the mark file.
struct Mark_Text {
  std::array<char, 32> Name;
  std::array<char, 31> Tel;
  std::array<char, 192> Info;
};
static_assert(sizeof(Mark_Text) == 255);
static_assert(offsetof(Mark_Text, Tel) == 32 && offsetof(Mark_Text, Info) == 63);

// The text fields in the file's order, by the names the formats give them:
// the one list every writer, reader and check of a mark's texts iterates.
struct Mark_Field {
  std::string_view name;   // in a description, a CSV and messages: "Name"
  std::string_view lower;  // in JSON and GeoJSON: "name"
  std::span<char> (*of)(Mark_Text&);
  std::span<const char> (*in)(const Mark_Text&);
};
inline constexpr std::array<Mark_Field, 3> MARK_FIELDS{{
    {"Name", "name", [](Mark_Text& m) { return std::span<char>(m.Name); },
     [](const Mark_Text& m) { return std::span<const char>(m.Name); }},
    {"Tel", "tel", [](Mark_Text& m) { return std::span<char>(m.Tel); },
     [](const Mark_Text& m) { return std::span<const char>(m.Tel); }},
    {"Info", "info", [](Mark_Text& m) { return std::span<char>(m.Info); },
     [](const Mark_Text& m) { return std::span<const char>(m.Info); }},
}};

// Both tables, in one region taken when the value is made, zero-filled: in
// huge pages (io/huge_pages.h) when many marks are expected, so that filling
// them takes two page faults instead of about 530; in ordinary pages, touched
// as used, when few are. Moved, never copied.
class Marks {
 public:
  // No marks, with room for MAX_GEOMARK; expected is how many the caller
  // thinks it will hold, which decides only the kind of pages.
  Marks() : Marks(MAX_GEOMARK) {}
  explicit Marks(std::size_t expected);

  // How many marks it holds, and the marks: the first count() of each table.
  std::size_t count() const { return count_; }
  std::span<const Mark_Coord> coords() const { return all_coords().first(count_); }
  std::span<const Mark_Text> texts() const { return all_texts().first(count_); }

  // Both tables in full, to fill; set_count() then says how many are marks.
  std::span<Mark_Coord, MAX_GEOMARK> all_coords() { return tables_->coords; }
  std::span<Mark_Text, MAX_GEOMARK> all_texts() { return tables_->texts; }
  std::span<const Mark_Coord, MAX_GEOMARK> all_coords() const { return tables_->coords; }
  std::span<const Mark_Text, MAX_GEOMARK> all_texts() const { return tables_->texts; }
  // n is at most MAX_GEOMARK.
  void set_count(std::size_t n) { count_ = n; }

  // Appends a mark; false, with nothing changed, when the tables are full.
  bool push_back(const Mark_Coord& coord, const Mark_Text& text);

 private:
  struct Tables {
    std::array<Mark_Coord, MAX_GEOMARK> coords;
    std::array<Mark_Text, MAX_GEOMARK> texts;
  };
  Huge_Buffer storage_;
  Tables* tables_;
  std::size_t count_ = 0;
};

// The text of a fixed-size field: its bytes up to the first NUL, and at most
// all but its last byte, as the device's reader takes a field that lacks its
// NUL. Fields are printed through this, never past their end.
std::string_view Mark_Field_Text(std::span<const char> field);
