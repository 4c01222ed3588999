#include "map/load_report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "description/description.h"
#include "io/console.h"
#include "io/encoding.h"
#include "io/utf8.h"
#include "map/file_kind.h"
#include "map/near_miss.h"
#include "map/shared_marks.h"

namespace {

constexpr auto kMapInfoKeys = Load_Record::kMapInfoKeys;
constexpr auto kMarkKeys = Load_Record::kMarkKeys;

// A section name from the description, in brackets, escaped.
std::string bracketed(std::string_view name) {
  return "[" + Console_Escape(name) + "]";
}

// The keys the loader asks of a section.
std::span<const std::string_view> keys_of(std::string_view section) {
  return section == DESCRIPTION_MAP_SECTION ? std::span<const std::string_view>(kMapInfoKeys)
                                            : std::span<const std::string_view>(kMarkKeys);
}

// Why a value of what (the key as a message names it) gave no integer.
std::string not_an_integer(std::string_view what, std::string_view value) {
  if (value == "850206") {
    return std::string(what) + " is 850206, the number that stands for \"no value\"";
  }
  return std::string(what) + " is " + Console_Quote(value) + ", not an integer";
}

// How to write the integer value of key where blanks or a plus sign are all that is wrong.
std::optional<std::string> integer_fix(std::string_view key, std::string_view value) {
  std::string_view bare = Text_Trimmed(value);
  if (bare.starts_with('+')) bare.remove_prefix(1);
  if (bare.empty() || bare == value || Ini_Integer(bare) == INI_NO_VALUE) return std::nullopt;
  return "write " + std::string(key) + "=" + std::string(bare) +
         " (a number has no blank or plus sign)";
}

// True when text, an integer Ini_Integer accepts, lies outside 32 bits.
bool beyond_32_bits(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  return text.size() > limit.size() || (text.size() == limit.size() && text > limit);
}

// Of items that come in another order, the kShownOfAKind first in the file
// (Item::operator< orders them by place), and how many came.
template <class Item>
class First_In_File {
 public:
  void add(Item item) {
    ++count_;
    heap_.push(std::move(item));
    if (heap_.size() > Diagnostics::kShownOfAKind) heap_.pop();
  }
  // Calls say for each item kept, latest first.
  template <class Say>
  void say_all(Say say) {
    for (; !heap_.empty(); heap_.pop()) say(heap_.top());
  }
  std::size_t count() const { return count_; }

 private:
  std::priority_queue<Item> heap_;
  std::size_t count_ = 0;
};

// Why the value of key in section (" in [GeoMark3]") ends the marks when it
// stands in its place: an empty text, or a coordinate that is no integer;
// and how to write it, when that can be told. nullopt when it is fine.
struct Value_Slip {
  std::string what;
  std::optional<std::string> fix;
};
std::optional<Value_Slip> value_slip(std::size_t k, std::string_view in, std::string_view value) {
  const std::string what = std::string(kMarkKeys[k]) + std::string(in);
  if (k < 2) {
    if (Ini_Integer(value) != INI_NO_VALUE) return std::nullopt;
    if (value.empty()) return Value_Slip{what + " is empty", std::nullopt};
    return Value_Slip{not_an_integer(what, value), integer_fix(kMarkKeys[k], value)};
  }
  if (!value.empty()) return std::nullopt;
  return Value_Slip{what + " is empty", std::nullopt};
}

// Why line, in section, does not give key though it is meant to: ':' where
// '=' belongs, or the key nearly spelled; nullopt when it is neither.
std::optional<std::string> key_slip(const Ini_Text_Line& line, std::string_view section,
                                    std::string_view key) {
  const std::string in = " in [" + std::string(section) + "]";
  if (line.no_equals) {
    const std::size_t colon = line.name.find(':');
    if (colon == std::string_view::npos || Text_Trimmed(line.name.substr(0, colon)) != key) {
      return std::nullopt;
    }
    return Console_Quote(line.name) + in +
           " is not read: a key and its value are joined by '=': write " +
           Console_Quote(std::string(key) + "=" +
                         std::string(Text_Trimmed(line.name.substr(colon + 1))));
  }
  if (Ini_Prefix_Matches(line.name, key)) return std::nullopt;  // read as key
  const auto why = Map_Near_Miss(line.name, key, false);
  if (!why) return std::nullopt;
  return Console_Quote(line.name) + in + " is not read as " + std::string(key) + " (" + *why +
         "); write " + std::string(key) + "=...";
}

// A section that answered for another.
struct Substitution {
  std::string asked;
  std::string answering;
  std::size_t answering_line;
  std::optional<std::size_t> own_line;  // where the asked section itself stands, if it does
};

// The line of the first header named exactly name.
std::optional<std::size_t> exact_header_line(Description_Index& index, std::string_view name) {
  const auto offset = index.exact_header_line_offset(name);
  if (!offset) return std::nullopt;
  return index.document().line_of(*offset);
}

// What several passes need to know of the record, worked out once before them.
struct Facts {
  std::set<std::pair<std::string, std::string>> inexact;  // (section, key) not found as asked
  std::vector<std::size_t> answered_lines;      // lines said of with the answer they gave, sorted
  std::vector<std::size_t> substitute_headers;  // headers that answered for others, sorted
  std::vector<Substitution> substitutions;      // once a pair, in question order
  std::optional<std::size_t> last;              // the last mark asked for
  std::size_t end_key = kMarkKeys.size();       // the key that ended the marks, in kMarkKeys
};

// The B or GeoMark switch, asked and found, that gave no integer.
bool switch_without_value(const Load_Record& record, std::size_t i) {
  return i >= 1 && i < kMapInfoKeys.size() && i <= record.switches().size() &&
         record.switches()[i - 1] == INI_NO_VALUE;
}

// The question that ended the marks.
bool ends_marks(const Load_Record& record, std::size_t i) {
  return record.marks_ended() && i + 1 == record.size();
}

Facts facts_of(Description_Index& index, const Load_Record& record) {
  Facts facts;
  // A switch not found is said as such, and nothing else of it.
  // The loader goes on past a missing MAP_NAME only: any other question
  // nothing answers is its last.
  for (const std::size_t i : {std::size_t{0}, record.size() - 1}) {
    if (i < record.size() && !record.answered(i) && (i == 0 || i >= kMapInfoKeys.size())) {
      const auto q = Load_Record::question(i);
      facts.inexact.emplace(q.section, q.key);
    }
  }
  // Lines said of with their answer, whatever answered.
  for (std::size_t i = 1; i <= record.switches().size(); ++i) {
    if (switch_without_value(record, i) && record.answered(i)) {
      facts.answered_lines.push_back(record.found(i, {})->line);
    }
  }
  if (record.marks_ended() && record.answered(record.size() - 1)) {
    facts.answered_lines.push_back(record.found(record.size() - 1, {})->line);
  }
  std::set<std::pair<std::string, std::size_t>> substituted;
  for (const auto& [i, entry] : record.others()) {
    const auto q = Load_Record::question(i);
    if (switch_without_value(record, i)) {
      if (entry.key != q.key) facts.inexact.emplace(q.section, q.key);
      continue;
    }
    facts.inexact.emplace(q.section, q.key);
    if (entry.key != q.key && !ends_marks(record, i)) facts.answered_lines.push_back(entry.line);
    if (entry.section == q.section) continue;
    facts.substitute_headers.push_back(entry.header_line);
    if (substituted.emplace(q.section, entry.header_line).second) {
      facts.substitutions.push_back({q.section, std::string(entry.section), entry.header_line,
                                     exact_header_line(index, q.section)});
    }
  }
  std::sort(facts.answered_lines.begin(), facts.answered_lines.end());
  std::sort(facts.substitute_headers.begin(), facts.substitute_headers.end());
  if (record.marks_asked()) facts.last = Load_Record::question(record.size() - 1).mark;
  if (record.marks_ended()) facts.end_key = Load_Record::question(record.size() - 1).key_index;
  return facts;
}

// What every pass reads, and the sink it adds its messages to.
struct Report {
  Description_Index& index;
  const Load_Record& record;
  const Facts& facts;
  const Marks& marks;
  std::string_view file;
  Diagnostics& out;

  void say(std::optional<std::size_t> line, Severity severity, std::string_view kind,
           std::string text) const {
    out.add(file, line, severity, kind, std::move(text));
  }
  template <class Make>
  void say_lazily(std::optional<std::size_t> line, Severity severity, std::string_view kind,
                  Make make) const {
    out.add_lazily(file, line, severity, kind, make);
  }
  // The answer to question i, asked of section.
  Load_Record::Answer found(std::size_t i, std::string_view section = {}) const {
    return record.found(i, section);
  }
  std::size_t line_at(std::size_t offset) const { return index.document().line_of(offset); }
  std::optional<std::size_t> exact_header_line(std::string_view name) const {
    return ::exact_header_line(index, name);
  }
  // The line of the first header that starts with section and holds an entry.
  std::optional<std::size_t> header_line(std::string_view section) const {
    const auto s = Description_Index::section_named(section);
    const auto offset = s ? index.first_with_entries(*s) : std::nullopt;
    if (!offset) return std::nullopt;
    return line_at(*offset);
  }
  bool answered_line(std::size_t line) const {
    return std::binary_search(facts.answered_lines.begin(), facts.answered_lines.end(), line);
  }
};

// The B and GeoMark switches: missing, no integer, or not 1.
void report_switches(const Report& r) {
  for (std::size_t s = 0; s < r.record.switches().size(); ++s) {
    const std::string key(kMapInfoKeys[s + 1]);
    const auto found = r.found(s + 1, DESCRIPTION_MAP_SECTION);
    const std::int32_t value = r.record.switches()[s];
    const std::string fix =
        "write " + key + "=1 in " + Description_Map_Header() + " to convert the marks";
    if (!found) {
      r.say(std::nullopt, Severity::error, "switch",
            Description_Map_Header() + " has no " + key + "; " + fix);
    } else if (value == INI_NO_VALUE) {
      r.say(found->line, Severity::error, "switch",
            not_an_integer(key, found->value) + " (the line reads " +
                Console_Quote(std::string(found->key) + "=" + std::string(found->value)) + "); " +
                integer_fix(key, found->value).value_or(fix));
    } else if (value != 1) {
      r.say(found->line, Severity::warning, "switch",
            key + " is " + std::to_string(value) +
                ", not 1, so no mark is read: the mark file holds one empty mark. " +
                std::string(kMapInfoKeys[1]) + " and " + std::string(kMapInfoKeys[2]) +
                " are switches, not counts: write " + key + "=1 (the marks are counted from the " +
                Description_Mark_Headers() + " sections)");
    }
  }
}

// Keys that answered for another key through prefix matching.
void report_keys_answering(const Report& r) {
  for (const auto& [i, entry] : r.record.others()) {
    const std::string_view key = Load_Record::key_of(i);
    if (entry.key == key || switch_without_value(r.record, i) || ends_marks(r.record, i)) {
      continue;
    }
    const std::string section = Load_Record::question(i).section;
    if (Text_Trimmed(entry.key) == key) {
      // "Name = Harbour": read as Name, and the blank after '=' is kept with the value.
      const std::string_view value = Text_Trimmed(entry.value);
      r.say(entry.line, Severity::warning, "keys answering by their start",
            Console_Quote(std::string(entry.key) + "=" + std::string(entry.value)) + " in [" +
                section + "] is read as " + std::string(key) +
                (entry.value != value ? ", its value with the blanks around it" : "") + ": write " +
                Console_Quote(std::string(key) + "=" + std::string(value)));
    } else {
      r.say(entry.line, Severity::warning, "keys answering by their start",
            "the key " + Console_Quote(entry.key) + " answers for " + std::string(key) + " in [" +
                section + "]: keys match by their start");
    }
  }
}

// Calls visit(i, k) for each answered question about key k (in kMarkKeys)
// of a mark, k one of keys, but the question that ended the marks, whose
// value a report looks at (Description_Index::Answer::odd): nearly none.
template <class Visit>
void for_each_odd_mark_answer(const Report& r, std::initializer_list<std::size_t> keys,
                              Visit visit) {
  const std::size_t end = r.record.size() - (r.record.marks_ended() ? 1 : 0);
  for (std::size_t first = kMapInfoKeys.size(), m = 0; first < end;
       first += kMarkKeys.size(), ++m) {
    const unsigned odd = r.index.odd_keys(Description_Index::mark_section(m));
    if (odd == 0) continue;  // nearly every mark
    for (const std::size_t k : keys) {
      if (first + k < end && (odd & 1U << k) != 0) visit(first + k, k);
    }
  }
}

// An integer (a switch or a coordinate, question i) that does not fit in 32 bits.
void check_integer(const Report& r, std::size_t i) {
  if (!beyond_32_bits(r.record.value(i))) return;
  const auto found = r.found(i);
  r.say(found->line, Severity::warning, "integers beyond 32 bits",
        std::string(Load_Record::key_of(i)) + " in [" + Load_Record::question(i).section + "] is " +
            Console_Escape(found->value) + ", beyond 32 bits: it is stored as " +
            std::to_string(Ini_Integer(found->value)));
}

void report_integers(const Report& r) {
  for (std::size_t i = 1; i <= r.record.switches().size(); ++i) {
    if (r.record.answered(i) && !switch_without_value(r.record, i)) check_integer(r, i);
  }
  for_each_odd_mark_answer(r, {0, 1}, [&r](std::size_t i, std::size_t) { check_integer(r, i); });
}

// What stands after a NUL that ends a text (a value ends at its line's first
// NUL, as in a C string), up to the line's end; nullopt when no NUL ends it.
std::optional<std::string_view> after_nul(std::string_view text, std::string_view bytes) {
  const std::size_t end = static_cast<std::size_t>(text.data() - bytes.data()) + text.size();
  if (end >= bytes.size() || bytes[end] != '\0') return std::nullopt;
  const std::string_view rest = bytes.substr(end + 1);
  return rest.substr(0, rest.find_first_of("\r\n"));
}

// A text (question i) that starts with a blank, is cut short by a NUL, or is
// cut to the limit bytes of its field.
void check_text(const Report& r, std::size_t i, std::size_t limit) {
  const std::string_view text = r.record.value(i);
  const auto lost = after_nul(text, r.index.bytes());
  if (text.size() <= limit && !text.starts_with(' ') && !lost) return;  // nearly every text
  const std::string_view key = Load_Record::key_of(i);
  const auto found = r.found(i);
  const std::string_view value = found->value;
  if (lost) {
    r.say(found->line, Severity::warning, "NUL bytes in texts",
          std::string(key) + " in [" + Load_Record::question(i).section +
              "] holds a NUL byte after " + Console_Quote(text) +
              (i == 0 ? ", where the name ends: " : ", where the text ends for the device: ") +
              Console_Quote(*lost) + " is lost; remove the byte");
  }
  if (found->key == key && value.starts_with(' ') && !Text_Trimmed(value).empty()) {
    r.say(found->line, Severity::note, "texts starting with a blank",
          std::string(key) + " in [" + Load_Record::question(i).section +
              "] starts with a blank, which is stored with it; if it is not meant, write " +
              Console_Quote(std::string(key) + "=" + std::string(Text_Trimmed(value))));
  }
  // A value that fits was not cut with its line; one that does not is
  // measured in the file, where it may run on past the cut.
  if (value.size() <= limit) return;
  r.say(found->line, Severity::warning, "texts cut",
        std::string(key) + " in [" + Load_Record::question(i).section + "] is " +
            std::to_string(r.index.document().full_length(value)) + " bytes, cut to fit the " +
            std::to_string(limit) + " bytes it may hold");
}

void report_texts(const Report& r) {
  if (r.record.size() > 0 && r.record.answered(0))
    check_text(r, 0, DESCRIPTION_MAP_VALUES[0].limit);
  for_each_odd_mark_answer(r, {2, 3, 4}, [&r](std::size_t i, std::size_t k) {
    check_text(r, i, DESCRIPTION_MARK_VALUES[k].limit);
  });
}

// Keys that stand twice in a section the loader asked them of.
void report_repeated_keys(const Report& r) {
  for (const Load_Record::Hidden& hidden : r.record.hidden()) {
    r.say(hidden.line, Severity::warning, "repeated keys",
          std::string(hidden.key) + " appears again in [" + hidden.section + "] (first at line " +
              std::to_string(hidden.first_line) + "): the first is read");
  }
  r.out.count_unshown("repeated keys", r.record.hidden_count());
}

// Where the marks end, short of the capacity, and why.
void report_end(const Report& r) {
  if (!r.record.marks_ended()) return;
  const std::size_t i = r.record.size() - 1;
  const auto q = Load_Record::question(i);
  const auto found = r.found(i, q.section);
  // Mark 0 is written whatever it holds, but it is no mark converted.
  const std::string end = ", so the marks end there: " +
                          (*q.mark == 0 ? std::string("no mark is converted, and the mark file "
                                                      "holds one empty mark")
                                        : Diagnostics_Count(*q.mark, "mark") + " converted");
  const std::string where = " in [" + q.section + "]";
  if (found) {
    // Only an empty text or a coordinate that is no integer ends the marks.
    const auto slip = value_slip(q.key_index, where, found->value).value_or(Value_Slip{});
    r.say(found->line, Severity::warning, "end",
          slip.what + end + (slip.fix ? "; " + *slip.fix : ""));
  } else if (const auto header = r.header_line(q.section)) {
    r.say(*header, Severity::warning, "end",
          "[" + q.section + "] has no " + std::string(q.key) + end);
  } else if (q.section == Description_Mark_Section(0)) {
    r.say(std::nullopt, Severity::warning, "end",
          "there is no " + Description_Mark_Header(0) + ", so the mark file holds one empty mark" +
              (r.exact_header_line(Description_Mark_Section(1))
                   ? ": the marks are numbered from " + Description_Mark_Header(0) +
                         ", so rename " + Description_Mark_Header(1) + " to " +
                         Description_Mark_Header(0) + ", " + Description_Mark_Header(2) + " to " +
                         Description_Mark_Header(1) + ", and so on"
                   : std::string()));
  }
}

// "[GeoMark01]" is no mark section at all: numbers have no leading zeros.
void leading_zeros(const Report& r, std::string_view name, std::size_t where) {
  constexpr std::size_t kPrefix = DESCRIPTION_MARK_PREFIX.size();
  if (name.size() < kPrefix + 2 || !name.starts_with(Description_Mark_Section(0)) ||
      name.find_first_not_of("0123456789", kPrefix) != std::string_view::npos) {
    return;
  }
  const std::string_view digits = name.substr(kPrefix);
  const std::string plain(
      digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1)));
  r.say(r.line_at(where), Severity::warning, "leading zeros",
        bracketed(name) + " is never read: mark numbers have no leading zeros, write " +
            bracketed(std::string(DESCRIPTION_MARK_PREFIX) + plain));
}

// Mark sections past the marks' end, said once at the first of them, and
// sections numbered with leading zeros.
void report_never_read(const Report& r) {
  // When every header was a section asked for, none stands past the marks.
  if (!r.facts.last || r.index.only_sections_up_to(r.facts.last)) return;
  const std::size_t last = *r.facts.last;
  const auto& substitutes = r.facts.substitute_headers;
  // The lowest number, and of headers that repeat it the first in the file.
  std::optional<Ini_Header> first;
  std::pair<std::uint64_t, std::size_t> lowest;  // number, offset
  std::set<std::uint64_t> past;                  // the marks past the end, within the capacity
  r.index.for_each_named_header([&](std::string_view name, std::size_t where) {
    const auto number = Description_Mark_Of(name);
    if (!number) return leading_zeros(r, name, where);
    if (*number > last && *number < MAX_GEOMARK) past.insert(*number);
    if (*number <= last || (first && std::pair(*number, where) >= lowest)) return;
    const std::size_t line = r.line_at(where);
    if (std::binary_search(substitutes.begin(), substitutes.end(), line)) return;
    first = Ini_Header{name, line};
    lowest = {*number, where};
  });
  if (!first) return;
  const std::string name = bracketed(first->name);
  if (lowest.first >= MAX_GEOMARK) {
    r.say(first->line, Severity::warning, "never read",
          name + " and any later mark sections are never read: a map holds at most " +
              std::to_string(MAX_GEOMARK) + " marks");
  } else {
    // Past a gap, the description read as a source is written again numbered without it.
    const bool gap = !r.exact_header_line(Description_Mark_Section(last));
    r.say(first->line, Severity::warning, "never read",
          name + " is never read: the marks end at " + Description_Mark_Header(last) +
              ", which is missing or incomplete" +
              (gap ? "; qrlfs-import renumbers the sections from 0, keeping the " +
                         Diagnostics_Count(past.size(), "mark") +
                         " after it (qrlfs-import -o renumbered.ini " + std::string(r.file) + ")"
                   : std::string()));
  }
}

// Sections that answered for others: when the asked section stands later in
// the file, the order is the cause, said once for all; otherwise once a pair.
void report_substitutions(const Report& r) {
  std::vector<const Substitution*> out_of_order;
  for (const Substitution& s : r.facts.substitutions) {
    if (s.own_line && *s.own_line > s.answering_line) {
      out_of_order.push_back(&s);
    } else {
      r.say(s.answering_line, Severity::warning, "sections answering by their start",
            bracketed(s.answering) + " answers for [" + s.asked +
                "]: section names match by their start");
    }
  }
  if (out_of_order.empty()) return;
  const Substitution& first = *out_of_order.front();
  std::string message = "[" + first.asked + "] stands after " + bracketed(first.answering) +
                        " (line " + std::to_string(first.answering_line) +
                        "): sections are matched by their start, so keep them in number order; ";
  if (out_of_order.size() == 1) {
    message += "the values of [" + first.asked + "] come from " + bracketed(first.answering);
  } else {
    message += std::to_string(out_of_order.size()) +
               " sections get their values from another section this way, among them";
    for (std::size_t i = 1; i < std::min<std::size_t>(out_of_order.size(), 4); ++i) {
      const Substitution& s = *out_of_order[i];
      message += (i > 1 ? "," : "") + std::string(" [") + s.asked + "] (line " +
                 std::to_string(*s.own_line) + ", after " + bracketed(s.answering) + ")";
    }
  }
  r.say(first.own_line, Severity::warning, "order", message);
}

// Sections the loader reads that appear twice.
void report_repeated_sections(const Report& r) {
  // Headers come in no useful order: say the earliest in the file, count the rest.
  struct Repeat {
    std::size_t where, first;  // offsets, in the order of lines
    std::string_view name;
    bool operator<(const Repeat& other) const { return where < other.where; }
  };
  First_In_File<Repeat> repeats;
  // In order, no section the loader reads can stand twice.
  if (!r.index.in_order()) {
    r.index.for_each_repeated_header(
        [&](std::string_view name, std::size_t where, std::size_t first) {
          if (Map_Section_Like(name, r.facts.last) == name) repeats.add({where, first, name});
        });
  }
  repeats.say_all([&r](const Repeat& repeat) {
    r.say(r.line_at(repeat.where), Severity::warning, "repeated sections",
          bracketed(repeat.name) + " appears again (first at line " +
              std::to_string(r.line_at(repeat.first)) +
              "): each key is read from the first of them that has it");
  });
  r.out.count_unshown("repeated sections", repeats.count());
}

// Headers that nearly name a section the loader reads, which has no header of its own.
void report_near_miss_headers(const Report& r) {
  if (r.index.only_sections_up_to(r.facts.last)) return;  // each header spells a section read
  struct Near_Miss {
    std::size_t where;
    std::string_view name;
    std::string like;
    bool operator<(const Near_Miss& other) const { return where < other.where; }
  };
  // Past the marks' end a near miss is a slip all the same: name it too.
  const auto any_mark = r.facts.last ? std::optional<std::size_t>(MAX_GEOMARK - 1) : std::nullopt;
  const auto nearly_read = [&r, any_mark](std::string_view name) -> std::optional<std::string> {
    if (name == DESCRIPTION_MAP_SECTION) return std::nullopt;
    if (const auto n = Description_Mark_Of(name); n && r.facts.last && *n <= *r.facts.last) {
      return std::nullopt;
    }
    auto like = Map_Section_Like(name, any_mark);
    if (like && *like == name) return std::nullopt;  // a mark section: the never-read pass says it
    return like;
  };
  // Whether such a section has a header of its own is asked of the name
  // index, which only then is built; most maps need none.
  bool any = false;
  r.index.for_each_named_header(
      [&](std::string_view name, std::size_t) { any = any || nearly_read(name).has_value(); });
  if (!any) return;
  First_In_File<Near_Miss> near_misses;
  r.index.for_each_header_by_name([&](std::string_view name, std::size_t where) {
    auto like = nearly_read(name);
    if (like && !r.exact_header_line(*like)) near_misses.add({where, name, std::move(*like)});
  });
  near_misses.say_all([&r](const Near_Miss& m) {
    const auto n = Description_Mark_Of(m.like);
    const bool past = n && r.facts.last && *n > *r.facts.last;
    r.say(r.line_at(m.where), Severity::warning, "near misses",
          Console_Quote("[" + std::string(m.name) + "]") + " is not read as [" + m.like + "] (" +
              *Map_Near_Miss(m.name, m.like, true) + "); write [" + m.like + "]" +
              (past ? " (though the marks end before it, at " +
                          Description_Mark_Header(*r.facts.last) + ")"
                    : ""));
  });
  r.out.count_unshown("near misses", near_misses.count());
}

// Keys that nearly name one the loader did not find as it is written: one
// pass over the file, only when there is such a key.
void report_near_miss_keys(const Report& r) {
  if (r.facts.inexact.empty()) return;
  std::string_view section;               // the read section we are in, if any
  std::vector<std::string_view> missing;  // its keys not found as asked, told once a header
  r.index.document().for_each_line([&](const Ini_Text_Line& line) {
    if (line.header) {
      const auto like = Map_Section_Like(line.name, r.facts.last);
      section = like && *like == line.name ? line.name : std::string_view();
      missing.clear();
      for (const std::string_view key :
           section.empty() ? std::span<const std::string_view>() : keys_of(section)) {
        if (r.facts.inexact.contains({std::string(section), std::string(key)})) {
          missing.push_back(key);
        }
      }
      return;
    }
    // A line that answered was said of already, with what it gave.
    if (missing.empty() || r.answered_line(line.number)) return;
    for (const std::string_view key : missing) {
      if (const auto slip = key_slip(line, section, key)) {
        r.say(line.number, Severity::warning, "near misses", *slip);
      }
    }
  });
}

// What is off in a line of a mark section that the loader did not ask
// about; nullopt when nothing is. k is the key the line is for, if any.
std::optional<std::string> unread_slip(const Ini_Text_Line& line, std::string_view section,
                                       std::size_t& k) {
  for (k = 0; k < kMarkKeys.size(); ++k) {
    const std::string_view key = kMarkKeys[k];
    if (auto slip = key_slip(line, section, key)) return slip;
    if (line.no_equals || !Ini_Prefix_Matches(line.name, key)) continue;
    const auto slip = value_slip(k, " in [" + std::string(section) + "]", line.value);
    if (!slip) return std::nullopt;
    return slip->what + (slip->fix ? "; " + *slip->fix : "");
  }
  return std::nullopt;
}

// Whether any mark section stands past the last mark asked, within the capacity.
bool sections_past(const Report& r, std::size_t last) {
  if (r.index.only_sections_up_to(r.facts.last)) return false;  // none beyond the last asked
  bool past = false;
  r.index.for_each_named_header([&](std::string_view name, std::size_t) {
    const auto number = Description_Mark_Of(name);
    past = past || (number && *number > last && *number < MAX_GEOMARK);
  });
  return past;
}

// The keys of kMarkKeys from first on that has lacks, as "X, Y or Name".
std::string missing_keys(std::size_t first, const std::array<bool, 5>& has) {
  std::vector<std::string_view> missing;
  for (std::size_t k = first; k < kMarkKeys.size(); ++k) {
    if (!has[k]) missing.push_back(kMarkKeys[k]);
  }
  std::string keys;
  for (std::size_t m = 0; m < missing.size(); ++m) {
    keys += (m == 0 ? "" : m + 1 == missing.size() ? " or " : ", ") + std::string(missing[m]);
  }
  return keys;
}

// Slips in the mark section that ended the marks (in the keys it was not
// asked for) and in every mark section after it, which the loader never
// reads: each named once, at its own line, so that one run shows them all.
void report_unread_slips(const Report& r) {
  const auto last = r.facts.last;
  const std::size_t end_key = r.facts.end_key;
  if (!last) return;
  // Most maps end where their sections end: then there is nothing to look at.
  const bool ended_in_place =
      end_key < kMarkKeys.size() && r.exact_header_line(Description_Mark_Section(*last));
  if (!ended_in_place && !sections_past(r, *last)) return;
  std::string_view section;  // the mark section we are in, when it is one to check
  std::size_t header = 0, first_unasked = 0;
  std::array<bool, 5> has{};
  std::string tail;
  const auto close = [&] {
    const std::string keys = section.empty() ? std::string() : missing_keys(first_unasked, has);
    if (keys.empty()) return;
    r.say(header, Severity::warning, "slips in sections not read",
          bracketed(section) + " has no " + keys + tail);
  };
  r.index.document().for_each_line([&](const Ini_Text_Line& line) {
    if (line.header) {
      close();
      const auto n = Description_Mark_Of(line.name);
      const bool ending = n && *n == *last && end_key < kMarkKeys.size();
      section = (ending || (n && *n > *last && *n < MAX_GEOMARK)) ? line.name : std::string_view();
      header = line.number;
      has = {};
      first_unasked = ending ? end_key + 1 : 0;
      tail = ending ? std::string()
                    : " ([" + std::string(line.name) + "] is never read: the marks end at " +
                          Description_Mark_Header(*last) + ")";
      return;
    }
    if (section.empty()) return;
    std::size_t k = 0;
    const auto slip = unread_slip(line, section, k);
    if (k < kMarkKeys.size()) has[k] = true;
    if (slip && k >= first_unasked && !r.answered_line(line.number)) {
      r.say(line.number, Severity::warning, "slips in sections not read", *slip + tail);
    }
  });
  close();
}

// Marks that share a position or a name, said as notes: often a mistake,
// sometimes meant.
void report_shared_marks(const Report& r) {
  if (r.marks.count() <= 1) return;
  const Map_Shared_Marks shared = Map_Find_Shared_Marks(r.marks);
  const auto line = [&r](std::uint32_t i) {
    return r.exact_header_line(Description_Mark_Section(i));
  };
  const auto coords = r.marks.coords();
  for (const auto& [first, i] : shared.places) {
    r.say_lazily(line(i), Severity::note, "shared places", [&, first = first, i = i] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " share the position (" + std::to_string(coords[i].X) + ", " +
             std::to_string(coords[i].Y) + ")";
    });
  }
  const auto texts = r.marks.texts();
  for (const auto& [first, i] : shared.names) {
    r.say_lazily(line(i), Severity::note, "shared names", [&, first = first, i = i] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " have the same name " + Console_Quote(Mark_Field_Text(texts[i].Name));
    });
  }
}

// Lines whose bytes are not UTF-8, such as a description saved in the
// Windows code page: the device gets the bytes as they stand, so say so.
void report_encoding(const Report& r) {
  const std::string_view bytes = r.index.bytes();
  if (r.index.document().ascii() || Utf8_Valid(bytes)) return;  // nearly every description
  std::size_t line = 0;
  for (std::size_t begin = 0; begin < bytes.size(); ++line) {
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    const std::string_view text = bytes.substr(begin, end - begin);
    begin = end + 1;
    if (Utf8_Valid(text)) continue;
    r.say_lazily(line + 1, Severity::warning, "lines not UTF-8", [&] {
      std::size_t bad = 0;
      const auto as_1252 =
          Encoding_To_Utf8(Text_Trimmed(text.substr(0, text.find('\r'))), "windows-1252", bad);
      return "the line is not UTF-8" +
             (as_1252 ? " but reads as Windows-1252 (" + Console_Quote(*as_1252) + ")"
                      : std::string()) +
             ": the device gets its bytes as they stand; save the description as UTF-8 (in "
             "the editor's \"Save as\", or qrlfs-import --encoding for a CSV)";
    });
  }
}

// The one error that says all when the file cannot be read, or is no
// description at all; nullopt when the passes should look at it.
std::optional<std::string> unusable(const Description_Index& index, const Load_Record& record) {
  if (record.error() != 0) {
    return std::string("cannot open the description: ") + std::strerror(record.error());
  }
  // Of a file without B that is no description, nothing else said would help.
  if (record.size() > 1 && !record.answered(1)) return Map_Not_A_Description(index.bytes());
  return std::nullopt;
}

}  // namespace

Diagnostics Load_Report(Description_Index& index, const Load_Record& record, const Marks& marks,
                        std::string_view file) {
  Diagnostics out;
  if (const auto error = unusable(index, record)) {
    out.add(file, std::nullopt, Severity::error, "unreadable", *error);
    return out;
  }
  const Facts facts = facts_of(index, record);
  const Report report{index, record, facts, marks, file, out};
  for (const auto pass : {report_switches, report_keys_answering, report_integers, report_texts,
                          report_repeated_keys, report_end, report_never_read, report_encoding,
                          report_substitutions, report_repeated_sections, report_near_miss_headers,
                          report_near_miss_keys, report_unread_slips, report_shared_marks}) {
    pass(report);
  }
  return out;
}
