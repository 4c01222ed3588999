#include "map/load_report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

#include "io/console.h"
#include "map/map.h"

namespace {

constexpr std::array<std::string_view, 3> kKindNames{"note", "warning", "error"};
constexpr std::array<std::string_view, 3> kMapInfoKeys{"MAP_NAME", "B", "GeoMark"};
constexpr std::array<std::string_view, 5> kMarkKeys{"X", "Y", "Name", "Info", "Tel"};

// A section name from the description, in brackets, escaped.
std::string bracketed(std::string_view name) {
  return "[" + Console_Escape(name) + "]";
}

std::string count_of(std::uint64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Why a value gave no integer.
std::string not_an_integer(std::string_view key, std::string_view value) {
  if (value == "850206") {
    return std::string(key) + " is 850206, the number that stands for \"no value\"";
  }
  return std::string(key) + " is " + Console_Quote(value) + ", not an integer";
}

// True when text, an integer my_atoi accepts, lies outside 32 bits.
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

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return folded(x) == folded(y); });
}

// Why name, which differs from wanted only by case or by blanks and tabs
// around it, is not read as wanted; nullopt when it is no such near miss.
std::optional<std::string> near_miss(std::string_view name, std::string_view wanted, bool header) {
  const std::string_view inner = trimmed(name);
  if (name == wanted || !same_but_case(inner, wanted)) return std::nullopt;
  std::vector<std::string> why;
  const std::string_view before = name.substr(0, name.find_first_not_of(" \t"));
  const std::string_view after = name.substr(name.find_last_not_of(" \t") + 1);
  const auto blank = [](std::string_view b) {
    return b.find('\t') != std::string_view::npos ? "a tab" : "a blank";
  };
  if (header && (!before.empty() || !after.empty())) why.push_back("blanks inside the brackets");
  if (!header && !before.empty()) why.push_back(std::string(blank(before)) + " before the key");
  if (!header && !after.empty()) why.push_back(std::string(blank(after)) + " after the key");
  if (inner != wanted) why.push_back("written in another case");
  std::string joined;
  for (const std::string& w : why) joined += (joined.empty() ? "" : " and ") + w;
  return joined;
}

// The section the loader reads that name nearly spells, if any (see near_miss).
std::optional<std::string> read_section_like(std::string_view name,
                                             std::optional<std::size_t> last) {
  const std::string_view inner = trimmed(name);
  if (same_but_case(inner, "MapInfo")) return std::string("MapInfo");
  if (!last || inner.size() < 8 || !same_but_case(inner.substr(0, 7), "GeoMark")) {
    return std::nullopt;
  }
  const auto n = INI_Mark_Number("GeoMark" + std::string(inner.substr(7)));
  if (!n || *n > *last) return std::nullopt;
  return "GeoMark" + std::to_string(*n);
}

// The kShownOfAKind earliest in the file of items that come in another
// order (Item::operator< orders them by place), and how many came.
template <class Item>
class Earliest {
 public:
  void add(Item item) {
    ++count_;
    heap_.push(std::move(item));
    if (heap_.size() > Load_Report::kShownOfAKind) heap_.pop();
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

Load_Report::Load_Report(Ini_View& view, const std::filesystem::path& path,
                         std::vector<Diagnostic>& out)
    : view_(&view), file_(path.string()), out_(&out) {}

void Load_Report::say(std::optional<std::size_t> line, Diagnostic::Kind kind,
                      std::string_view category, const std::string& message) {
  // Only the first of a kind are kept; a file may hold millions of the same mistake.
  say_lazily(line, kind, category, [&message] { return message; });
}

void Load_Report::count_unshown(std::string_view category, std::size_t came) {
  if (came > kShownOfAKind) said_[std::string(category)].second += came - kShownOfAKind;
}

void Load_Report::unreadable(int error) {
  if (out_ == nullptr) return;
  out_->push_back({Diagnostic::Kind::error,
                   file_ + ": error: cannot open the description: " + std::strerror(error)});
  out_ = nullptr;
}

std::optional<std::string> Load_Report::not_a_description() const {
  const std::string_view bytes = view_->bytes();
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return std::string(bytes.empty() ? "the file is empty" : "the file holds only blank lines") +
           ": a description starts with [MapInfo], B=1 and GeoMark=1, then one [GeoMarkN] "
           "section a mark (see the example harbour.ini)";
  }
  if (bytes.starts_with("QRLFS")) {
    return std::string(
        "this is a mark file (it starts with \"QRLFS\"), not a description; "
        "qrlfs-dump --format ini turns a mark file back into a description");
  }
  const std::string_view head = bytes.substr(0, 512);
  std::size_t odd_nuls = 0, even_nuls = 0, control = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const auto byte = static_cast<unsigned char>(head[i]);
    if (byte == 0) ++(i % 2 ? odd_nuls : even_nuls);
    if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') ++control;
  }
  const bool bom16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
  if (bom16 || (head.size() >= 16 && std::max(odd_nuls, even_nuls) * 4 >= head.size() &&
                std::min(odd_nuls, even_nuls) * 8 < std::max(odd_nuls, even_nuls))) {
    return std::string(
        "the file is UTF-16 text (as Windows saves \"Unicode\"): save it as UTF-8 "
        "and convert again");
  }
  if (control * 10 > head.size()) {
    return std::string("the file is binary data, not a description (a text file in INI form)");
  }
  if (bytes.find('\n') == std::string_view::npos && bytes.find('\r') != bytes.rfind('\r')) {
    return std::string(
        "the lines end in CR alone, so the whole file reads as one line: save it "
        "with LF or CRLF line ends and convert again");
  }
  return std::nullopt;
}

void Load_Report::switch_value(const Answer& found, std::string_view key, std::int32_t value) {
  if (out_ == nullptr) return;
  const std::string fix = "write " + std::string(key) + "=1 in [MapInfo] to convert the marks";
  if (!found) {
    const auto what = key == "B" ? not_a_description() : std::nullopt;
    if (what) {
      // Nothing else said of such a file would help.
      out_->push_back({Diagnostic::Kind::error, file_ + ": error: " + *what});
      out_ = nullptr;
      return;
    }
    say(std::nullopt, Diagnostic::Kind::error, "switch",
        "[MapInfo] has no " + std::string(key) + "; " + fix);
  } else if (value == INI_NO_VALUE) {
    if (found->key != key) inexact_.emplace("MapInfo", key);
    say(found->line, Diagnostic::Kind::error, "switch",
        not_an_integer(key, found->value) + " (the line reads " +
            Console_Quote(std::string(found->key) + "=" + std::string(found->value)) + "); " + fix);
  } else {
    this->value(found, "MapInfo", key);
    integer(found, "MapInfo", key);
    if (value != 1) {
      say(found->line, Diagnostic::Kind::warning, "switch",
          std::string(key) + " is " + std::to_string(value) +
              ", not 1, so no mark is read: the mark file holds one empty mark. B and GeoMark "
              "are switches, not counts: write " +
              std::string(key) + "=1 (the marks are counted from the [GeoMarkN] sections)");
    }
  }
}

void Load_Report::value(const Answer& found, std::string_view section, std::string_view key) {
  if (out_ == nullptr) return;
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
  // Only a section that answered for another may stand beyond the marks read.
  if (found->section != section) substitute_headers_.push_back(found->header_line);
  inexact_.emplace(section, key);
  if (found->section != section &&
      substituted_.emplace(std::string(section), found->header_line).second) {
    substitutions_.push_back({std::string(section), std::string(found->section), found->header_line,
                              view_->exact_header_line(section)});
  }
  if (found->key != key) {
    say(found->line, Diagnostic::Kind::warning, "keys answering by their start",
        "the key " + Console_Quote(found->key) + " answers for " + std::string(key) + " in [" +
            std::string(section) + "]: keys match by their start");
  }
}

void Load_Report::integer(const Answer& found, std::string_view section, std::string_view key) {
  if (out_ == nullptr || !found || !beyond_32_bits(found->value)) return;
  say(found->line, Diagnostic::Kind::warning, "integers beyond 32 bits",
      std::string(key) + " in [" + std::string(section) + "] is " + Console_Escape(found->value) +
          ", beyond 32 bits: it is stored as " + std::to_string(my_atoi(found->value)));
}

void Load_Report::coordinate(const Answer& found, std::string_view section, std::string_view key) {
  value(found, section, key);
  integer(found, section, key);
}

void Load_Report::text(const Answer& found, std::string_view section, std::string_view key,
                       std::size_t limit) {
  value(found, section, key);
  if (out_ == nullptr || !found) return;
  // A value that fits was not cut with its line; one that does not is
  // measured in the file, where it may run on past the cut.
  if (found->value.size() <= limit) return;
  const std::size_t length = view_->full_length(found->value);
  say(found->line, Diagnostic::Kind::warning, "texts cut",
      std::string(key) + " in [" + std::string(section) + "] is " + std::to_string(length) +
          " bytes, cut to fit the " + std::to_string(limit) + " bytes it may hold");
}

void Load_Report::marks_end(std::size_t index, std::string_view section, std::string_view key,
                            const Answer& found, std::uint64_t marks) {
  if (out_ == nullptr) return;
  value(found, section, key);
  const std::string end = ", so the marks end there: " + count_of(marks, "mark") + " converted";
  const std::string where = " in [" + std::string(section) + "]";
  if (found) {
    // A text ends the marks only when empty, a coordinate when no integer.
    say(found->line, Diagnostic::Kind::warning, "end",
        found->value.empty() ? std::string(key) + where + " is empty" + end
                             : not_an_integer(std::string(key) + where, found->value) + end);
  } else if (const auto header = view_->header_line(section)) {
    say(*header, Diagnostic::Kind::warning, "end",
        "[" + std::string(section) + "] has no " + std::string(key) + end);
  } else if (index == 0) {
    say(std::nullopt, Diagnostic::Kind::warning, "end",
        "there is no [GeoMark0], so the mark file holds one empty mark");
  }
}

void Load_Report::after_marks(std::size_t last) {
  if (out_ == nullptr) return;
  last_ = last;
  std::sort(substitute_headers_.begin(), substitute_headers_.end());
  // The lowest number, and of headers that repeat it the first in the file.
  std::optional<Ini_View::Header> first;
  std::pair<std::uint64_t, std::size_t> lowest;  // number, offset
  view_->for_each_named_header([&](std::string_view name, std::size_t where) {
    const auto number = INI_Mark_Number(name);
    if (!number || *number <= last || (first && std::pair(*number, where) >= lowest)) return;
    const std::size_t line = view_->line_at(where);
    if (std::binary_search(substitute_headers_.begin(), substitute_headers_.end(), line)) return;
    first = Ini_View::Header{name, line};
    lowest = {*number, where};
  });
  const std::uint64_t first_number = lowest.first;
  if (!first) return;
  const std::string name = bracketed(first->name);
  if (first_number >= MAX_GEOMARK) {
    say(first->line, Diagnostic::Kind::warning, "never read",
        name + " and any later mark sections are never read: a map holds at most " +
            std::to_string(MAX_GEOMARK) + " marks");
  } else {
    say(first->line, Diagnostic::Kind::warning, "never read",
        name + " is never read: the marks end at GeoMark" + std::to_string(last));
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
      say(s.answering_line, Diagnostic::Kind::warning, "sections answering by their start",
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
  say(first.own_line, Diagnostic::Kind::warning, "order", message);
}

// Sections that appear twice, and lines that nearly name what the loader reads.
void Load_Report::report_file_pass() {
  // Headers come in no useful order: say the earliest in the file, count the rest.
  struct Repeat {
    std::size_t where, first;  // offsets, in the order of lines
    std::string_view name;
    bool operator<(const Repeat& other) const { return where < other.where; }
  };
  Earliest<Repeat> repeats;
  // In order, no section the loader reads can stand twice.
  if (!view_->in_order()) {
    view_->for_each_repeated_header(
        [&](std::string_view name, std::size_t where, std::size_t first) {
          if (read_section_like(name, last_) == name) repeats.add({where, first, name});
        });
  }
  repeats.say_all([this](const Repeat& r) {
    say(view_->line_at(r.where), Diagnostic::Kind::warning, "repeated sections",
        bracketed(r.name) + " appears again (first at line " +
            std::to_string(view_->line_at(r.first)) +
            "): each key is read from the first of them that has it");
  });
  count_unshown("repeated sections", repeats.count());
  // Headers that nearly name a section the loader reads, which has no header of its own.
  struct Near_Miss {
    std::size_t where;
    std::string_view name;
    std::string like;
    bool operator<(const Near_Miss& other) const { return where < other.where; }
  };
  const auto nearly_read = [this](std::string_view name) -> std::optional<std::string> {
    if (name == "MapInfo") return std::nullopt;
    if (const auto n = INI_Mark_Number(name); n && last_ && *n <= *last_) return std::nullopt;
    return read_section_like(name, last_);
  };
  // Whether such a section has a header of its own is asked of the name
  // index, which a walk in name order has ready; most maps need neither.
  bool any = false;
  view_->for_each_named_header(
      [&](std::string_view name, std::size_t) { any = any || nearly_read(name).has_value(); });
  Earliest<Near_Miss> near_misses;
  if (any) {
    view_->for_each_named_header(
        [&](std::string_view name, std::size_t where) {
          auto like = nearly_read(name);
          if (like && !view_->exact_header_line(*like)) {
            near_misses.add({where, name, std::move(*like)});
          }
        },
        true);
  }
  near_misses.say_all([this](const Near_Miss& m) {
    say(view_->line_at(m.where), Diagnostic::Kind::warning, "near misses",
        Console_Quote("[" + std::string(m.name) + "]") + " is not read as [" + m.like + "] (" +
            *near_miss(m.name, m.like, true) + "); write [" + m.like + "]");
  });
  count_unshown("near misses", near_misses.count());
  // Keys that nearly name one the loader did not find as it is written: one
  // pass over the file, only when there is such a key.
  if (inexact_.empty()) return;
  std::string_view section;  // the read section we are in, if any
  view_->for_each_line([&](const Ini_View::Line& line) {
    if (line.header) {
      const auto like = read_section_like(line.name, last_);
      section = like && *like == line.name ? line.name : std::string_view();
      return;
    }
    if (section.empty()) return;
    const auto keys = section == "MapInfo" ? std::span<const std::string_view>(kMapInfoKeys)
                                           : std::span<const std::string_view>(kMarkKeys);
    for (const std::string_view key : keys) {
      const auto why = near_miss(line.name, key, false);
      if (why && inexact_.contains({std::string(section), std::string(key)})) {
        say(line.number, Diagnostic::Kind::warning, "near misses",
            Console_Quote(line.name) + " in [" + std::string(section) + "] is not read as " +
                std::string(key) + " (" + *why + "); write " + std::string(key) + "=...");
      }
    }
  });
}

// Keys that the loader asks of section and that stand twice in it.
void Load_Report::repeated_keys(std::string_view section) {
  const auto keys = section == "MapInfo" ? std::span<const std::string_view>(kMapInfoKeys)
                                         : std::span<const std::string_view>(kMarkKeys);
  std::array<std::size_t, 5> first{};  // the line of each key's first entry
  view_->for_each_entry_of_first(section, [&](const Ini_View::Entry& entry) {
    const std::size_t k = index_of(entry.key, keys);
    if (k == keys.size()) return;
    if (first[k] == 0) {
      first[k] = entry.line;
      return;
    }
    const std::size_t first_line = first[k];
    say_lazily(entry.line, Diagnostic::Kind::warning, "repeated keys", [&] {
      return std::string(keys[k]) + " appears again in [" + std::string(section) +
             "] (first at line " + std::to_string(first_line) + "): the first is read";
    });
  });
}

// Marks that share a position or a name, said as notes: often a mistake,
// sometimes meant.
void Load_Report::report_shared_marks() {
  if (onError || MAP_GeoMark_ID == 0) return;
  const std::size_t n = MAP_GeoMark_ID + 1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places, names;  // (earlier, later)
  // A sorted copy of the indexes puts marks with equal keys side by side.
  const auto pairs = [n](const auto& keys, auto& out) {
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
      return std::pair(keys[a], a) < std::pair(keys[b], b);
    });
    for (std::size_t k = 1, first = 0; k < n; ++k) {
      if (keys[order[k]] != keys[order[first]]) {
        first = k;
      } else {
        out.emplace_back(order[first], order[k]);
      }
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
  };
  // X and Y in one word: one compare a pair.
  const auto place = [](std::size_t i) {
    return std::uint64_t{static_cast<std::uint32_t>(Mark[i].X)} << 32 |
           static_cast<std::uint32_t>(Mark[i].Y);
  };
  const auto name_hash = [](std::size_t i) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : field_text(MarkInfo[i].Name)) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
  };
  // Most maps share nothing, which sorting the keys alone, in one buffer, shows quickly.
  std::vector<std::uint64_t> sorted(n);
  const auto any_equal = [&sorted](const auto& key) {
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = key(i);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  };
  if (any_equal(place)) {
    std::vector<std::uint64_t> place_of(n);
    for (std::size_t i = 0; i < n; ++i) place_of[i] = place(i);
    pairs(place_of, places);
  }
  if (any_equal(name_hash)) {
    // The hash first, so that sorting compares whole names only when hashes tie.
    std::vector<std::pair<std::uint64_t, std::string_view>> name_of(n);
    for (std::size_t i = 0; i < n; ++i) name_of[i] = {name_hash(i), field_text(MarkInfo[i].Name)};
    pairs(name_of, names);
  }
  const auto line = [this](std::uint32_t i) {
    return view_->exact_header_line("GeoMark" + std::to_string(i));
  };
  for (const auto& pair : places) {
    const std::uint32_t first = pair.first, i = pair.second;
    say_lazily(line(i), Diagnostic::Kind::note, "shared places", [&] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " share the position (" + std::to_string(Mark[i].X) + ", " +
             std::to_string(Mark[i].Y) + ")";
    });
  }
  for (const auto& pair : names) {
    const std::uint32_t first = pair.first, i = pair.second;
    say_lazily(line(i), Diagnostic::Kind::note, "shared names", [&] {
      return "marks " + std::to_string(first) + " and " + std::to_string(i) +
             " have the same name " + Console_Quote(field_text(MarkInfo[i].Name));
    });
  }
}

void Load_Report::finish() {
  if (out_ == nullptr) return;
  report_substitutions();
  report_file_pass();
  report_shared_marks();
  std::stable_sort(messages_.begin(), messages_.end(), [](const Message& a, const Message& b) {
    return a.line.value_or(0) < b.line.value_or(0);
  });
  for (const Message& m : messages_) {
    std::string text = file_ + ":";
    if (m.line) text += std::to_string(*m.line) + ":";
    text += " " + std::string(kKindNames[static_cast<std::size_t>(m.kind)]) + ": " + m.text;
    out_->push_back({m.kind, std::move(text)});
  }
  for (const auto& [category, kind_count] : said_) {
    const auto [kind, said] = kind_count;
    if (said <= kShownOfAKind) continue;
    const std::size_t count = said - kShownOfAKind;
    out_->push_back({kind,
                     file_ + ": " + std::string(kKindNames[static_cast<std::size_t>(kind)]) +
                         ": and " + std::to_string(count) + " more " + category + " not shown",
                     count});
  }
}
