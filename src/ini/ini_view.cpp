#include "ini/ini_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ini/ini_headers.h"
#include "ini/ini_order.h"
#include "ini/ini_text.h"

// The view's parts, and the answer to the section last asked for.
struct Ini_View::State {
  State(const std::filesystem::path& path, const Ini_Scheme& scheme)
      : text(path),
        headers(text, scheme),
        order(headers.in_order(), headers.first_offset(), scheme) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Makes first the first header that starts with section and holds an
  // entry, found through the file's order when it tells it, else through the
  // name index, with the run of all of them.
  void ask(std::string_view section);
  // The same through the name index, with every candidate at hand.
  void ask_all(std::string_view section);
  // The first entry whose key starts with key in the sections of the run
  // after first, in file order.
  std::optional<Entry> find_after_first(std::string_view key);

  Ini_Text text;
  Ini_Headers headers;
  Ini_Order_Walk order;
  std::optional<std::string> asked;  // the section last asked for
  // The first header that matches it and holds an entry (or, in order, the
  // one the file's order tells): the candidate that nearly always answers.
  std::optional<std::size_t> first;
  // Its entries, when it holds no more than kKeptEntries; complete tells
  // whether they are all there.
  static constexpr std::size_t kKeptEntries = 32;
  std::vector<Entry> first_entries;
  bool first_entries_complete = false;
  // With the name index: the positions of every header that starts with the
  // section asked for (all_candidates: known, not just the first).
  std::pair<std::size_t, std::size_t> run{0, 0};
  bool all_candidates = false;
};

void Ini_View::State::ask(std::string_view section) {
  if (asked == section) return;
  Ini_Text::Place header{0, 0};
  switch (order.ask(text, section, kKeptEntries, header, first_entries, first_entries_complete)) {
    case Ini_Order_Walk::Step::found:
      first = header.offset;
      all_candidates = false;
      asked = section;
      return;
    case Ini_Order_Walk::Step::absent:
      first.reset();
      first_entries.clear();
      first_entries_complete = false;
      all_candidates = true;
      run = {0, 0};
      asked = section;
      return;
    case Ini_Order_Walk::Step::unknown:
      ask_all(section);
      return;
  }
}

void Ini_View::State::ask_all(std::string_view section) {
  run = headers.run(section);
  asked = section;
  // The first candidate is the first in file order that holds an entry: one
  // without a single entry can answer nothing. Its entries are kept at hand
  // (all of them, when there are no more than kKeptEntries).
  first.reset();
  for (std::size_t i = run.first; i < run.second; ++i) {
    if ((headers.bits(i) & Ini_Headers::kAnyEntry) != 0) {
      first = std::min(first.value_or(text.bytes().size()), headers.offset(i));
    }
  }
  first_entries.clear();
  first_entries_complete = false;
  if (first) {
    first_entries_complete = text.walk_section(text.place_of(*first), [this](const Entry& entry) {
      if (first_entries.size() == kKeptEntries) return false;
      first_entries.push_back(entry);
      return true;
    });
  }
  all_candidates = true;
}

std::optional<Ini_View::Entry> Ini_View::State::find_after_first(std::string_view key) {
  if (!first) return std::nullopt;
  const std::uint8_t bit = Ini_Headers::key_bit(key);
  // Nearly always the earliest section that may hold key does: try it alone first.
  std::optional<std::size_t> earliest;
  for (std::size_t i = run.first; i < run.second; ++i) {
    const std::size_t offset = headers.offset(i);
    if (offset > *first && (headers.bits(i) & bit) != 0) {
      earliest = std::min(earliest.value_or(offset), offset);
    }
  }
  if (!earliest) return std::nullopt;
  if (auto entry = text.find_in(*earliest, key)) return entry;
  std::vector<std::size_t> later;
  for (std::size_t i = run.first; i < run.second; ++i) {
    const std::size_t offset = headers.offset(i);
    if (offset > *earliest && (headers.bits(i) & bit) != 0) later.push_back(offset);
  }
  std::sort(later.begin(), later.end());
  for (const std::size_t offset : later) {
    if (auto entry = text.find_in(offset, key)) return entry;
  }
  return std::nullopt;
}

Ini_View::Ini_View(const std::filesystem::path& path, const Ini_Scheme& scheme)
    : state_(std::make_unique<State>(path, scheme)) {}
Ini_View::~Ini_View() = default;
Ini_View::Ini_View(Ini_View&&) noexcept = default;
Ini_View& Ini_View::operator=(Ini_View&&) noexcept = default;

bool Ini_View::opened() const {
  return state_->text.opened();
}

int Ini_View::error() const {
  return state_->text.error();
}

std::span<char> Ini_View::spare_room() {
  return state_->text.spare_room();
}

std::string_view Ini_View::bytes() const {
  return state_->text.bytes();
}

bool Ini_View::in_order() const {
  return state_->headers.in_order();
}

bool Ini_View::every_header_asked() const {
  return state_->order.found() == state_->headers.size();
}

std::size_t Ini_View::line_at(std::size_t where) const {
  return state_->text.line_of(where);
}

std::size_t Ini_View::full_length(std::string_view value) const {
  return state_->text.full_length(value);
}

std::optional<Ini_View::Entry> Ini_View::find(std::string_view section, std::string_view key) {
  State& s = *state_;
  // Only an empty section is matched by headers without a name.
  if (section.empty()) return s.text.scan(section, key);
  s.ask(section);
  if (!s.first) return std::nullopt;
  // The first matching section in file order that holds a matching key answers.
  if (s.first_entries_complete) {
    for (const Entry& entry : s.first_entries) {
      if (Ini_Prefix_Matches(entry.key, key)) return entry;
    }
  } else if (auto entry = s.text.find_in(*s.first, key)) {
    return entry;
  }
  if (!s.all_candidates) s.ask_all(section);
  return s.find_after_first(key);
}

std::optional<Ini_View::Entry> Ini_View::read_int(std::string_view section, std::string_view key,
                                                  std::int32_t& out) {
  const auto found = find(section, key);
  out = found ? Ini_Integer(found->value) : INI_NO_VALUE;
  return found;
}

std::optional<Ini_View::Entry> Ini_View::read_char(std::string_view section, std::string_view key,
                                                   std::span<char> dst) {
  const auto found = find(section, key);
  if (dst.empty()) return found;
  if (found) {
    Ini_Store_Text(found->value, dst);
  } else {
    dst[0] = '\r';
  }
  return found;
}

std::optional<std::span<const Ini_View::Entry>> Ini_View::held_entries_of_first(
    std::string_view section) {
  if (section.empty()) return std::span<const Entry>();
  State& s = *state_;
  s.ask(section);
  if (s.first_entries_complete) return std::span<const Entry>(s.first_entries);
  if (!s.first) return std::span<const Entry>();
  return std::nullopt;
}

void Ini_View::for_each_entry_of_first(std::string_view section,
                                       const std::function<void(const Entry&)>& visit) {
  if (const auto held = held_entries_of_first(section)) {
    for (const Entry& entry : *held) visit(entry);
    return;
  }
  const State& s = *state_;
  s.text.walk_section(s.text.place_of(*s.first), [&visit](const Entry& entry) {
    visit(entry);
    return true;
  });
}

std::optional<std::size_t> Ini_View::header_line(std::string_view section) {
  state_->ask(section);
  if (!state_->first) return std::nullopt;
  return state_->text.line_of(*state_->first);
}

void Ini_View::for_each_named_header(
    const std::function<void(std::string_view, std::size_t)>& visit) const {
  state_->headers.for_each(visit);
}

void Ini_View::for_each_header_by_name(
    const std::function<void(std::string_view, std::size_t)>& visit) {
  state_->headers.for_each_by_name(visit);
}

std::optional<std::size_t> Ini_View::exact_header_line(std::string_view name) {
  return state_->headers.exact_line(name);
}

void Ini_View::for_each_repeated_header(
    const std::function<void(std::string_view, std::size_t, std::size_t)>& visit) {
  state_->headers.for_each_repeated(visit);
}

void Ini_View::for_each_line(const std::function<void(const Line&)>& visit) const {
  state_->text.for_each_line(visit);
}
