/*
 * Turns a finished Mark_Diff into text, JSON or an HTML page, appending to the caller's sink.
 * Diff_Text and Diff_Json walk the changes in order and then the shifts, while Diff_Html sorts the
 * changes into lists by kind and leaves the drawing to Export_Html. A change holds only indexes
 * and bits, so texts and coordinates are looked up in the two Marks of Diff_Sides, which must be
 * the same two lists, in the same order, that the diff was made from.
 */
#include "diff/diff_formats.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "export/html.h"
#include "export/json_text.h"
#include "export/text_fields.h"
#include "io/console.h"
#include "io/file.h"

namespace {

// The number f serves both as the place in MARK_FIELDS and as the bit number in
// Diff_Change::fields, so the table has to keep the order name, tel, info that Diff_Field gives.
std::string_view field(const Marks& marks, std::size_t i, std::size_t f) {
  return Mark_Field_Text(MARK_FIELDS[f].in(marks.texts()[i]));
}

// Each coordinate becomes a double before the subtraction, so two far-apart integers cannot
// overflow. From 10,20 to 15,25 is hypot(5, 5), about 7.07.
double distance(const Mark_Coord& a, const Mark_Coord& b) {
  return std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y);
}

// A distance as people read it: at most two decimals, no trailing zeros.
std::string decimals(double value) {
  std::array<char, 64> digits{};
  const auto end =
      std::to_chars(digits.begin(), digits.end(), value, std::chars_format::fixed, 2).ptr;
  // Two decimals are always written, so the stripping of zeros stops at the point at the latest:
  // 7.50 becomes 7.5, and 100.00 becomes "100." and then 100, not 1.
  std::string text(digits.begin(), end);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string place(const Mark_Coord& at) {
  return std::to_string(at.X) + "," + std::to_string(at.Y);
}

// "18–40", or "18" for one mark.
std::string index_range(std::uint32_t first, std::uint32_t count) {
  if (count == 1) return std::to_string(first);
  // The last index is included: first 18 and count 23 end at 40. A count of zero would wrap the
  // unsigned sum, but a shift starts with a count of one.
  return std::to_string(first) + "\u2013" + std::to_string(first + count - 1);
}

std::string quoted(std::string_view text) {
  return Console_Quote(text, text.size());
}

}  // namespace

std::string Diff_Summary(const Mark_Diff& diff) {
  std::array<std::size_t, 4> counts{};
  // The kind's enum value is the slot, so the array needs as many slots as Diff_Kind has values.
  // The loop below names the slots by casting back.
  for (const Diff_Change& change : diff.changes) ++counts[static_cast<std::size_t>(change.kind)];
  std::string line;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    line += (k ? ", " : "") + std::to_string(counts[k]) + " " +
            std::string(Diff_Kind_Name(static_cast<Diff_Kind>(k)));
  }
  return line + ", " + std::to_string(diff.same) + " the same";
}

namespace {

// One change as a line of the text listing.
std::string text_line(const Diff_Change& change, const Diff_Sides& sides) {
  // A removed mark is the one kind without a new index, so it alone is shown from the old side.
  const Marks& marks = change.new_index ? sides.new_marks : sides.old_marks;
  const std::uint32_t index = change.new_index ? *change.new_index : *change.old_index;
  std::string line = std::string(Diff_Kind_Name(change.kind));
  // The longest kind names have seven letters, so padding to eight lines up the word "mark" from
  // line to line.
  line.resize(8, ' ');
  line += "mark " + std::to_string(index);
  if (change.old_index && change.new_index && *change.old_index != *change.new_index) {
    line += " (was " + std::to_string(*change.old_index) + ")";
  }
  line += ':';
  // A name that changed is left out here, because the loop over the fields shows it as old -> new.
  // Added and removed marks have no field bits, so their name is shown.
  if ((change.fields & diff_name) == 0) line += " " + quoted(field(marks, index, 0));
  if (change.kind == Diff_Kind::added || change.kind == Diff_Kind::removed) {
    return line + " at " + place(marks.coords()[index]);
  }
  std::string parts;
  for (std::size_t f = 0; f < MARK_FIELDS.size(); ++f) {
    // The shift binds tighter than the &, so this tests bit f: with fields 5, name and info are
    // listed and tel is skipped.
    if ((change.fields >> f & 1) == 0) continue;
    parts += (parts.empty() ? " " : ", ") + std::string(MARK_FIELDS[f].name) + " " +
             quoted(field(sides.old_marks, *change.old_index, f)) + " -> " +
             quoted(field(sides.new_marks, index, f));
  }
  if (change.moved) {
    const Mark_Coord& from = sides.old_marks.coords()[*change.old_index];
    const Mark_Coord& to = sides.new_marks.coords()[index];
    // After listed texts the word "moved" is needed, as the line then starts with "changed". For a
    // pure move the line's first word already says it.
    parts += std::string(parts.empty() ? " " : "; moved ") + "from " + place(from) + " to " +
             place(to) + ", " + decimals(distance(from, to)) + " away";
  }
  return line + parts;
}

// Each side's marks with the warnings of its own file, for the JSON: a text
// that is not UTF-8 is written with U+FFFD, and the user is told.
struct Json_Side {
  const Marks& marks;
  Export_Warnings warnings;

  // Index and field name go along with the text, so that a warning can point at the mark it came
  // from.
  void append_field(Text_Sink& out, std::size_t i, std::size_t f) {
    Json_Append_String(out,
                       Export_Utf8_Checked(field(marks, i, f), i, MARK_FIELDS[f].name, warnings));
  }
};

void append_mark(Text_Sink& out, Json_Side& side, std::size_t i) {
  const Marks& marks = side.marks;
  out += "{\"x\": ";
  out.append_integer(marks.coords()[i].X);
  out += ", \"y\": ";
  out.append_integer(marks.coords()[i].Y);
  for (std::size_t f = 0; f < MARK_FIELDS.size(); ++f) {
    out += ", \"";
    out += MARK_FIELDS[f].lower;
    out += "\": ";
    side.append_field(out, i, f);
  }
  out += '}';
}

// A missing index is written as null rather than left out, so a reader finds both keys in each
// change.
void append_index(Text_Sink& out, std::optional<std::uint32_t> index) {
  if (index) {
    out.append_integer(*index);
  } else {
    out += "null";
  }
}

void append_point(Text_Sink& out, const Mark_Coord& at) {
  out += "{\"x\": ";
  out.append_integer(at.X);
  out += ", \"y\": ";
  out.append_integer(at.Y);
  out += '}';
}

void append_change(Text_Sink& out, const Diff_Change& change, const Diff_Sides& sides,
                   Json_Side& old_side, Json_Side& new_side) {
  out += "{\"kind\": \"";
  out += Diff_Kind_Name(change.kind);
  out += "\", \"old\": ";
  append_index(out, change.old_index);
  out += ", \"new\": ";
  append_index(out, change.new_index);
  // Only these two kinds carry the whole mark, each from the one side where it exists. The
  // optional indexes are read without a test because the kind says which one is set.
  if (change.kind == Diff_Kind::added) {
    out += ", \"mark\": ";
    append_mark(out, new_side, *change.new_index);
  } else if (change.kind == Diff_Kind::removed) {
    out += ", \"mark\": ";
    append_mark(out, old_side, *change.old_index);
  }
  // Not tied to the kind: a mark whose texts changed may have moved too, and then has both the
  // points and the fields.
  if (change.moved) {
    const Mark_Coord& from = sides.old_marks.coords()[*change.old_index];
    const Mark_Coord& to = sides.new_marks.coords()[*change.new_index];
    out += ", \"from\": ";
    append_point(out, from);
    out += ", \"to\": ";
    append_point(out, to);
    out += ", \"distance\": ";
    // The distance goes in as computed; only the text listing rounds it to two decimals.
    Json_Append_Number(out, distance(from, to));
  }
  if (change.fields != 0) {
    out += ", \"fields\": {";
    for (std::size_t f = 0, n = 0; f < MARK_FIELDS.size(); ++f) {
      if ((change.fields >> f & 1) == 0) continue;
      // The comma depends on n, the fields written so far, not on f: with fields 6 the name is
      // skipped and tel, though second in the table, still comes first.
      out += n++ ? ", \"" : "\"";
      out += MARK_FIELDS[f].lower;
      out += "\": {\"old\": ";
      old_side.append_field(out, *change.old_index, f);
      out += ", \"new\": ";
      new_side.append_field(out, *change.new_index, f);
      out += '}';
    }
    out += '}';
  }
  out += '}';
}

}  // namespace

void Diff_Text(const Mark_Diff& diff, const Diff_Sides& sides, Text_Sink& out) {
  // Returning before the shifts loses none: without an added or removed mark, each mark is paired
  // with the one at its own index.
  if (diff.changes.empty()) {
    out += sides.old_name + " and " + sides.new_name + " hold the same " +
           std::to_string(sides.new_marks.count()) +
           (sides.new_marks.count() == 1 ? " mark\n" : " marks\n");
    return;
  }
  out += sides.old_name + " -> " + sides.new_name + ": " + Diff_Summary(diff) + "\n";
  for (const Diff_Change& change : diff.changes) out += text_line(change, sides) + "\n";
  for (const Diff_Shift& shift : diff.shifts) {
    out += (shift.count == 1 ? "mark " : "marks ") + index_range(shift.old_first, shift.count) +
           (shift.count == 1 ? " is now " : " are now ") +
           index_range(shift.new_first, shift.count) + "\n";
  }
}

void Diff_Json(const Mark_Diff& diff, const Diff_Sides& sides, Diagnostics& messages,
               Text_Sink& out) {
  // Both sides report to the same messages, but each under its own file name.
  Json_Side old_side{sides.old_marks, {messages, sides.old_name}};
  Json_Side new_side{sides.new_marks, {messages, sides.new_name}};
  out += "{\"old\": ";
  Json_Append_String(out, sides.old_name);
  out += ", \"new\": ";
  Json_Append_String(out, sides.new_name);
  out += ", \"same\": ";
  out.append_integer(static_cast<std::int64_t>(diff.same));
  out += ",\n \"changes\": [";
  for (std::size_t k = 0; k < diff.changes.size(); ++k) {
    out += k ? ",\n  " : "\n  ";
    append_change(out, diff.changes[k], sides, old_side, new_side);
  }
  // An empty list closes on the line it was opened on; otherwise the bracket gets a line of its
  // own.
  out += diff.changes.empty() ? "],\n \"shifts\": [" : "\n ],\n \"shifts\": [";
  for (std::size_t k = 0; k < diff.shifts.size(); ++k) {
    const Diff_Shift& shift = diff.shifts[k];
    out += k ? ",\n  {\"old\": [" : "\n  {\"old\": [";
    out.append_integer(shift.old_first);
    out += ", ";
    // Ranges include their last index, so a single mark has the same number twice.
    out.append_integer(shift.old_first + shift.count - 1);
    out += "], \"new\": [";
    out.append_integer(shift.new_first);
    out += ", ";
    out.append_integer(shift.new_first + shift.count - 1);
    out += "]}";
  }
  out += diff.shifts.empty() ? "]\n}\n" : "\n ]\n}\n";
}

void Diff_Html(const Mark_Diff& diff, const Diff_Sides& sides, Export_Options options,
               Export_Warnings& warnings, Text_Sink& out) {
  // Warnings about old texts go to the caller's messages under the old file's name; the caller's
  // own warnings object is passed on for the new marks.
  Export_Warnings old_warnings{warnings.messages, sides.old_name};
  Export_Changes changes{File_Name(File_Path(sides.old_name).filename()), {}, {}, {}, {}};
  for (const Diff_Change& change : diff.changes) {
    if (change.kind == Diff_Kind::added) changes.added.push_back(*change.new_index);
    if (change.kind == Diff_Kind::changed) {
      Export_Changes::Changed changed{*change.new_index, {}};
      for (std::size_t f = 0; f < MARK_FIELDS.size(); ++f) {
        if ((change.fields & (1u << f)) == 0) continue;
        changed.was[f] = std::string(Export_Utf8_Checked(field(sides.old_marks, *change.old_index, f),
                                                         *change.old_index, MARK_FIELDS[f].name,
                                                         old_warnings));
      }
      changes.changed.push_back(std::move(changed));
    }
    // A separate test and not an else: a changed mark that also moved belongs in both lists.
    if (change.moved) {
      const Mark_Coord& from = sides.old_marks.coords()[*change.old_index];
      changes.moved.push_back({*change.new_index, from.X, from.Y});
    }
    if (change.kind == Diff_Kind::removed) {
      const Mark_Coord& at = sides.old_marks.coords()[*change.old_index];
      const std::string_view name = Export_Utf8_Checked(
          field(sides.old_marks, *change.old_index, 0), *change.old_index, "Name", old_warnings);
      changes.removed.push_back({*change.old_index, at.X, at.Y, std::string(name)});
    }
  }
  // The exporter is given only the new marks, so whatever the page shows of the old ones has to be
  // in options before the call. The options came by value, so the caller's stay as they were.
  options.changes = std::move(changes);
  Export_Html(sides.new_marks, options, warnings, out);
}
