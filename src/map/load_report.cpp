#include "map/load_report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

#include "io/console.h"
#include "io/encoding.h"
#include "io/file.h"
#include "io/utf8.h"
#include "map/file_kind.h"
#include "map/near_miss.h"
#include "map/shared_marks.h"

namespace {

constexpr std::array<std::string_view, 3> kMapInfoKeys{"MAP_NAME", "B", "GeoMark"};
constexpr std::array<std::string_view, 5> kMarkKeys{"X", "Y", "Name", "Info", "Tel"};

// A section name from the description, in brackets, escaped.
std::string bracketed(std::string_view name) {
  return "[" + Console_Escape(name) + "]";
}

// The keys the loader asks of a section.
std::span<const std::string_view> keys_of(std::string_view section) {
  return section == "MapInfo" ? std::span<const std::string_view>(kMapInfoKeys)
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

// The index of key in keys (all of them non-empty), or keys.size(). Sizes and
// first bytes rule out most keys without a call to compare them.
std::size_t index_of(std::string_view key, std::span<const std::string_view> keys) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].size() == key.size() && keys[k].front() == key.front() && keys[k] == key) return k;
  }
  return keys.size();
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

}  // namespace

Load_Report::Load_Report(Ini_View& view, const std::filesystem::path& path)
    : view_(&view), file_(File_Name(path)) {}

void Load_Report::stop_with(std::string error) {
  messages_.discard();
  say(std::nullopt, Severity::error, "unreadable", std::move(error));
  view_ = nullptr;
}

void Load_Report::unreadable(int error) {
  if (view_ == nullptr) return;
  stop_with(std::string("cannot open the description: ") + std::strerror(error));
}

void Load_Report::switch_value(const Answer& found, std::string_view key, std::int32_t value) {
  if (view_ == nullptr) return;
  const std::string fix = "write " + std::string(key) + "=1 in [MapInfo] to convert the marks";
  if (!found) {
    // Of a file that is no description, nothing else said would help.
    if (const auto what = key == "B" ? Map_Not_A_Description(view_->bytes()) : std::nullopt) {
      return stop_with(*what);
    }
    say(std::nullopt, Severity::error, "switch",
        "[MapInfo] has no " + std::string(key) + "; " + fix);
  } else if (value == INI_NO_VALUE) {
    if (found->key != key) inexact_.emplace("MapInfo", key);
    answered_lines_.push_back(found->line);  // said here, with how to write it
    say(found->line, Severity::error, "switch",
        not_an_integer(key, found->value) + " (the line reads " +
            Console_Quote(std::string(found->key) + "=" + std::string(found->value)) + "); " +
            integer_fix(key, found->value).value_or(fix));
  } else {
    this->value(found, "MapInfo", key);
    integer(found, "MapInfo", key);
    if (value != 1) {
      say(found->line, Severity::warning, "switch",
          std::string(key) + " is " + std::to_string(value) +
              ", not 1, so no mark is read: the mark file holds one empty mark. B and GeoMark "
              "are switches, not counts: write " +
              std::string(key) + "=1 (the marks are counted from the [GeoMarkN] sections)");
    }
  }
}

void Load_Report::value(const Answer& found, std::string_view section, std::string_view key,
                        bool say_key) {
  if (view_ == nullptr) return;
  if (!found) {
    inexact_.emplace(section, key);
    return;
  }
  // The loader asks a section's keys in a row: look at each section once.
  if (found->header_line != last_header_) {
    last_header_ = found->header_line;
    if (found->section == section) repeated_keys(section);
  }
  if (found->section == section && found->key == key) return;
  // A key that answered for another is said here; the near-miss pass skips its line.
  if (found->key != key) answered_lines_.push_back(found->line);
  // Only a section that answered for another may stand beyond the marks read.
  if (found->section != section) substitute_headers_.push_back(found->header_line);
  inexact_.emplace(section, key);
  if (found->section != section &&
      substituted_.emplace(std::string(section), found->header_line).second) {
    substitutions_.push_back({std::string(section), std::string(found->section), found->header_line,
                              view_->exact_header_line(section)});
  }
  if (!say_key) return;
  if (found->key != key && Text_Trimmed(found->key) == key) {
    // "Name = Harbour": read as Name, and the blank after '=' is kept with the value.
    const std::string_view value = Text_Trimmed(found->value);
    say(found->line, Severity::warning, "keys answering by their start",
        Console_Quote(std::string(found->key) + "=" + std::string(found->value)) + " in [" +
            std::string(section) + "] is read as " + std::string(key) +
            (found->value != value ? ", its value with the blanks around it" : "") + ": write " +
            Console_Quote(std::string(key) + "=" + std::string(value)));
  } else if (found->key != key) {
    say(found->line, Severity::warning, "keys answering by their start",
        "the key " + Console_Quote(found->key) + " answers for " + std::string(key) + " in [" +
            std::string(section) + "]: keys match by their start");
  }
}

void Load_Report::integer(const Answer& found, std::string_view section, std::string_view key) {
  if (view_ == nullptr || !found || !beyond_32_bits(found->value)) return;
  say(found->line, Severity::warning, "integers beyond 32 bits",
      std::string(key) + " in [" + std::string(section) + "] is " + Console_Escape(found->value) +
          ", beyond 32 bits: it is stored as " + std::to_string(Ini_Integer(found->value)));
}

void Load_Report::coordinate(const Answer& found, std::string_view section, std::string_view key) {
  value(found, section, key);
  integer(found, section, key);
}

void Load_Report::text(const Answer& found, std::string_view section, std::string_view key,
                       std::size_t limit) {
  value(found, section, key);
  if (view_ == nullptr || !found) return;
  if (found->key == key && found->value.starts_with(' ') && !Text_Trimmed(found->value).empty()) {
    say(found->line, Severity::note, "texts starting with a blank",
        std::string(key) + " in [" + std::string(section) +
            "] starts with a blank, which is "
            "stored with it; if it is not meant, write " +
            Console_Quote(std::string(key) + "=" + std::string(Text_Trimmed(found->value))));
  }
  // A value that fits was not cut with its line; one that does not is
  // measured in the file, where it may run on past the cut.
  if (found->value.size() <= limit) return;
  const std::size_t length = view_->full_length(found->value);
  say(found->line, Severity::warning, "texts cut",
      std::string(key) + " in [" + std::string(section) + "] is " + std::to_string(length) +
          " bytes, cut to fit the " + std::to_string(limit) + " bytes it may hold");
}

void Load_Report::marks_end(std::string_view section, std::string_view key, const Answer& found,
                            std::uint64_t marks) {
  if (view_ == nullptr) return;
  // Of a key that ends the marks, the message below says all.
  value(found, section, key, false);
  end_key_ = index_of(key, kMarkKeys);
  if (found) answered_lines_.push_back(found->line);
  const std::string end =
      ", so the marks end there: " + Diagnostics_Count(marks, "mark") + " converted";
  const std::string where = " in [" + std::string(section) + "]";
  if (found) {
    // A text ends the marks only when empty, a coordinate when no integer.
    say(found->line, Severity::warning, "end",
        found->value.empty()
            ? std::string(key) + where + " is empty" + end
            : not_an_integer(std::string(key) + where, found->value) + end +
                  (integer_fix(key, found->value) ? "; " + *integer_fix(key, found->value) : ""));
  } else if (const auto header = view_->header_line(section)) {
    say(*header, Severity::warning, "end",
        "[" + std::string(section) + "] has no " + std::string(key) + end);
  } else if (section == "GeoMark0") {
    say(std::nullopt, Severity::warning, "end",
        "there is no [GeoMark0], so the mark file holds one empty mark" +
            std::string(view_->exact_header_line("GeoMark1")
                            ? ": the marks are numbered from [GeoMark0], so rename [GeoMark1] "
                              "to [GeoMark0], [GeoMark2] to [GeoMark1], and so on"
                            : ""));
  }
}

// "[GeoMark01]" is no mark section at all: numbers have no leading zeros.
void Load_Report::leading_zeros(std::string_view name, std::size_t where) {
  if (name.size() < 9 || !name.starts_with("GeoMark0") ||
      name.find_first_not_of("0123456789", 7) != std::string_view::npos) {
    return;
  }
  const std::string_view digits = name.substr(7);
  const std::string plain(
      digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1)));
  say(view_->line_at(where), Severity::warning, "leading zeros",
      bracketed(name) + " is never read: mark numbers have no leading zeros, write [GeoMark" +
          plain + "]");
}

void Load_Report::after_marks(std::size_t last) {
  if (view_ == nullptr) return;
  last_ = last;
  std::sort(substitute_headers_.begin(), substitute_headers_.end());
  // The lowest number, and of headers that repeat it the first in the file.
  std::optional<Ini_View::Header> first;
  std::pair<std::uint64_t, std::size_t> lowest;  // number, offset
  view_->for_each_named_header([&](std::string_view name, std::size_t where) {
    const auto number = INI_Mark_Number(name);
    if (!number) return leading_zeros(name, where);
    if (*number > last && *number < MAX_GEOMARK) unread_sections_ = true;
    if (*number <= last || (first && std::pair(*number, where) >= lowest)) return;
    const std::size_t line = view_->line_at(where);
    if (std::binary_search(substitute_headers_.begin(), substitute_headers_.end(), line)) return;
    first = Ini_View::Header{name, line};
    lowest = {*number, where};
  });
  const std::uint64_t first_number = lowest.first;
  if (!first) return;
  const std::string name = bracketed(first->name);
  if (first_number >= MAX_GEOMARK) {
    say(first->line, Severity::warning, "never read",
        name + " and any later mark sections are never read: a map holds at most " +
            std::to_string(MAX_GEOMARK) + " marks");
  } else {
    say(first->line, Severity::warning, "never read",
        name + " is never read: the marks end at [GeoMark" + std::to_string(last) +
            "], which is missing or incomplete");
  }
}

// Sections that answered for others: when the asked section stands later in
// the file, the order is the cause, said once for all; otherwise once a pair.
void Load_Report::report_substitutions() {
  std::vector<const Substitution*> out_of_order;
  for (const Substitution& s : substitutions_) {
    if (s.own_line && *s.own_line > s.answering_line) {
      out_of_order.push_back(&s);
    } else {
      say(s.answering_line, Severity::warning, "sections answering by their start",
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
  say(first.own_line, Severity::warning, "order", message);
}

// Sections the loader reads that appear twice.
void Load_Report::report_repeated_sections() {
  // Headers come in no useful order: say the earliest in the file, count the rest.
  struct Repeat {
    std::size_t where, first;  // offsets, in the order of lines
    std::string_view name;
    bool operator<(const Repeat& other) const { return where < other.where; }
  };
  First_In_File<Repeat> repeats;
  // In order, no section the loader reads can stand twice.
  if (!view_->in_order()) {
    view_->for_each_repeated_header(
        [&](std::string_view name, std::size_t where, std::size_t first) {
          if (Map_Section_Like(name, last_) == name) repeats.add({where, first, name});
        });
  }
  repeats.say_all([this](const Repeat& r) {
    say(view_->line_at(r.where), Severity::warning, "repeated sections",
        bracketed(r.name) + " appears again (first at line " +
            std::to_string(view_->line_at(r.first)) +
            "): each key is read from the first of them that has it");
  });
  messages_.count_unshown("repeated sections", repeats.count());
}

// Headers that nearly name a section the loader reads, which has no header of its own.
void Load_Report::report_near_miss_headers() {
  struct Near_Miss {
    std::size_t where;
    std::string_view name;
    std::string like;
    bool operator<(const Near_Miss& other) const { return where < other.where; }
  };
  const auto nearly_read = [this](std::string_view name) -> std::optional<std::string> {
    if (name == "MapInfo") return std::nullopt;
    if (const auto n = INI_Mark_Number(name); n && last_ && *n <= *last_) return std::nullopt;
    return Map_Section_Like(name, last_);
  };
  // Whether such a section has a header of its own is asked of the name
  // index, which only then is built; most maps need none.
  bool any = false;
  view_->for_each_named_header(
      [&](std::string_view name, std::size_t) { any = any || nearly_read(name).has_value(); });
  if (!any) return;
  First_In_File<Near_Miss> near_misses;
  view_->for_each_header_by_name([&](std::string_view name, std::size_t where) {
    auto like = nearly_read(name);
    if (like && !view_->exact_header_line(*like)) near_misses.add({where, name, std::move(*like)});
  });
  near_misses.say_all([this](const Near_Miss& m) {
    say(view_->line_at(m.where), Severity::warning, "near misses",
        Console_Quote("[" + std::string(m.name) + "]") + " is not read as [" + m.like + "] (" +
            *Map_Near_Miss(m.name, m.like, true) + "); write [" + m.like + "]");
  });
  messages_.count_unshown("near misses", near_misses.count());
}

// Keys that nearly name one the loader did not find as it is written: one
// pass over the file, only when there is such a key.
void Load_Report::report_near_miss_keys() {
  if (inexact_.empty()) return;
  std::sort(answered_lines_.begin(), answered_lines_.end());
  std::string_view section;  // the read section we are in, if any
  view_->for_each_line([&](const Ini_View::Line& line) {
    if (line.header) {
      const auto like = Map_Section_Like(line.name, last_);
      section = like && *like == line.name ? line.name : std::string_view();
      return;
    }
    // A line that answered was said of already, with what it gave.
    if (section.empty() ||
        std::binary_search(answered_lines_.begin(), answered_lines_.end(), line.number)) {
      return;
    }
    for (const std::string_view key : keys_of(section)) {
      // "Name: Pier" has no '=' and says nothing.
      const std::string_view head = Text_Trimmed(line.name.substr(0, line.name.find(':')));
      if (line.no_equals && line.name.find(':') != std::string_view::npos && head == key &&
          inexact_.contains({std::string(section), std::string(key)})) {
        said_lines_.push_back(line.number);
        say(line.number, Severity::warning, "near misses",
            Console_Quote(line.name) + " in [" + std::string(section) + "] is not read: a key " +
                "and its value are joined by '=': write " +
                Console_Quote(
                    std::string(key) + "=" +
                    std::string(Text_Trimmed(line.name.substr(line.name.find(':') + 1)))));
      }
      if (line.no_equals) continue;
      const auto why = Map_Near_Miss(line.name, key, false);
      if (why && inexact_.contains({std::string(section), std::string(key)})) {
        said_lines_.push_back(line.number);
        say(line.number, Severity::warning, "near misses",
            Console_Quote(line.name) + " in [" + std::string(section) + "] is not read as " +
                std::string(key) + " (" + *why + "); write " + std::string(key) + "=...");
      }
    }
  });
}

// Keys that the loader asks of section and that stand twice in it.
void Load_Report::repeated_keys(std::string_view section) {
  const auto keys = keys_of(section);
  std::array<std::size_t, 5> first{};  // the line of each key's first entry
  view_->for_each_entry_of_first(section, [&](const Ini_View::Entry& entry) {
    const std::size_t k = index_of(entry.key, keys);
    if (k == keys.size()) return;
    if (first[k] == 0) {
      first[k] = entry.line;
      return;
    }
    const std::size_t first_line = first[k];
    say_lazily(entry.line, Severity::warning, "repeated keys", [&] {
      return std::string(keys[k]) + " appears again in [" + std::string(section) +
             "] (first at line " + std::to_string(first_line) + "): the first is read";
    });
  });
}

// Marks that share a position or a name, said as notes: often a mistake,
// sometimes meant.
void Load_Report::report_shared_marks(const Map& map) {
  if (map.error || map.last_mark == 0) return;
  const Map_Shared_Marks shared = Map_Find_Shared_Marks(map.marks);
  const auto line = [this](std::uint32_t i) {
    return view_->exact_header_line("GeoMark" + std::to_string(i));
  };
  const auto coords = map.marks.coords();
  for (const auto& [first, i] : shared.places) {
    say_lazily(line(i), Severity::note, "shared places", [&, first = first, i = i] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " share the position (" + std::to_string(coords[i].X) + ", " +
             std::to_string(coords[i].Y) + ")";
    });
  }
  const auto texts = map.marks.texts();
  for (const auto& [first, i] : shared.names) {
    say_lazily(line(i), Severity::note, "shared names", [&, first = first, i = i] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " have the same name " + Console_Quote(Mark_Field_Text(texts[i].Name));
    });
  }
}

// Lines whose bytes are not UTF-8, such as a description saved in the
// Windows code page: the device gets the bytes as they stand, so say so.
void Load_Report::report_encoding() {
  const std::string_view bytes = view_->bytes();
  if (Utf8_Valid(bytes)) return;  // nearly every description: one quick pass
  std::size_t line = 0;
  for (std::size_t begin = 0; begin < bytes.size(); ++line) {
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    const std::string_view text = bytes.substr(begin, end - begin);
    begin = end + 1;
    if (Utf8_Valid(text)) continue;
    say_lazily(line + 1, Severity::warning, "lines not UTF-8", [&] {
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

// What is off in a line of a mark section that the loader did not ask
// about; nullopt when nothing is. k is the key the line is for, if any.
std::optional<std::string> Load_Report::unread_slip(const Ini_View::Line& line,
                                                    std::string_view section, std::size_t& k) {
  const std::string in = " in [" + std::string(section) + "]";
  for (k = 0; k < kMarkKeys.size(); ++k) {
    const std::string_view key = kMarkKeys[k];
    const std::string_view head = Text_Trimmed(line.name.substr(0, line.name.find(':')));
    if (line.no_equals) {
      if (line.name.find(':') == std::string_view::npos || head != key) continue;
      return Console_Quote(line.name) + in +
             " is not read: a key and its value are joined by "
             "'=': write " +
             Console_Quote(std::string(key) + "=" +
                           std::string(Text_Trimmed(line.name.substr(line.name.find(':') + 1))));
    }
    if (const auto why = Map_Near_Miss(line.name, key, false);
        why && line.name != key && Text_Trimmed(line.name) != key) {
      return Console_Quote(line.name) + in + " is not read as " + std::string(key) + " (" + *why +
             "); write " + std::string(key) + "=...";
    }
    if (!Ini_Prefix_Matches(line.name, key)) continue;
    const bool coordinate = k < 2;
    if (coordinate && Ini_Integer(line.value) == INI_NO_VALUE) {
      return not_an_integer(std::string(key) + in, line.value) +
             (integer_fix(key, line.value) ? "; " + *integer_fix(key, line.value) : "");
    }
    if (!coordinate && line.value.empty()) return std::string(key) + in + " is empty";
    return std::nullopt;
  }
  k = kMarkKeys.size();
  return std::nullopt;
}

// Slips in the mark section that ended the marks (in the keys it was not
// asked for) and in every mark section after it, which the loader never
// reads: each named once, at its own line, so that one run shows them all.
void Load_Report::report_unread_slips() {
  // Most maps end where their sections end: then there is nothing to look at.
  if (!last_ ||
      (!unread_sections_ && (end_key_ >= kMarkKeys.size() ||
                             !view_->exact_header_line("GeoMark" + std::to_string(*last_))))) {
    return;
  }
  std::sort(answered_lines_.begin(), answered_lines_.end());
  std::sort(said_lines_.begin(), said_lines_.end());
  const auto said = [this](std::size_t line) {
    return std::binary_search(answered_lines_.begin(), answered_lines_.end(), line) ||
           std::binary_search(said_lines_.begin(), said_lines_.end(), line);
  };
  std::string_view section;  // the mark section we are in, when it is one to check
  std::size_t header = 0, first_unasked = 0;
  std::array<bool, 5> has{};
  std::string tail;
  const auto close = [&] {
    std::vector<std::string_view> missing;
    for (std::size_t k = first_unasked; !section.empty() && k < kMarkKeys.size(); ++k) {
      if (!has[k]) missing.push_back(kMarkKeys[k]);
    }
    if (missing.empty()) return;
    std::string keys(missing.front());
    for (std::size_t m = 1; m < missing.size(); ++m) {
      keys += (m + 1 == missing.size() ? " or " : ", ") + std::string(missing[m]);
    }
    say(header, Severity::warning, "slips in sections not read",
        bracketed(section) + " has no " + keys + tail);
  };
  view_->for_each_line([&](const Ini_View::Line& line) {
    if (line.header) {
      close();
      const auto n = INI_Mark_Number(line.name);
      const bool ending = n && *n == *last_ && end_key_ < kMarkKeys.size();
      section = (ending || (n && *n > *last_ && *n < MAX_GEOMARK)) ? line.name : std::string_view();
      header = line.number;
      has = {};
      first_unasked = ending ? end_key_ + 1 : 0;
      tail = ending
                 ? std::string()
                 : " ([" + std::string(line.name) + "] is never read: the marks end at [GeoMark" +
                       std::to_string(*last_) + "])";
      return;
    }
    if (section.empty()) return;
    std::size_t k = 0;
    const auto slip = unread_slip(line, section, k);
    if (k < kMarkKeys.size()) has[k] = true;
    if (slip && k >= first_unasked && !said(line.number)) {
      say(line.number, Severity::warning, "slips in sections not read", *slip + tail);
    }
  });
  close();
}

Diagnostics Load_Report::finish(const Map& map) {
  if (view_ != nullptr) {
    report_encoding();
    report_substitutions();
    report_repeated_sections();
    report_near_miss_headers();
    report_near_miss_keys();
    report_unread_slips();
    report_shared_marks(map);
  }
  return std::move(messages_);
}
