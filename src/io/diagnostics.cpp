/*
 * Counts messages by severity and by kind, stores those to be shown, and turns them into sorted
 * lines on standard error. A message is judged on arrival: past the cap of its kind, only the
 * counts grow. Printing empties the stored messages and the kinds but leaves the totals, so a
 * summary or verdict afterwards still covers the whole run.
 */
#include "io/diagnostics.h"

#include <algorithm>
#include <array>

#include "io/console.h"

namespace {

// In the order of the Severity enumerators, whose values index this array as they do totals_.
constexpr std::array<std::string_view, 3> kSeverityNames{"note", "warning", "error"};

std::string_view name_of(Severity severity) {
  return kSeverityNames[static_cast<std::size_t>(severity)];
}

}  // namespace

std::string Diagnostics_Count(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

bool Diagnostics::counted(std::string_view where, Severity severity, std::string_view kind) {
  ++totals_[static_cast<std::size_t>(severity)];
  auto it = kinds_.find(kind);
  if (it == kinds_.end())
    it = kinds_.emplace(std::string(kind), Kind{std::string(where), severity}).first;
  // A new kind starts at 0 and is raised before the test, so its 20th message is still kept and
  // its 21st is only counted.
  return ++it->second.count <= kShownOfAKind;
}

void Diagnostics::count_unshown(std::string_view kind, std::size_t came) {
  if (came <= kShownOfAKind) return;
  const auto it = kinds_.find(kind);
  if (it == kinds_.end()) return;
  // With came at 25, the first 20 were counted as they were added, so 5 go on here and on the
  // total.
  it->second.count += came - kShownOfAKind;
  totals_[static_cast<std::size_t>(it->second.severity)] += came - kShownOfAKind;
}

void Diagnostics::take(Diagnostics&& other) {
  for (Message& m : other.pending_) pending_.push_back(std::move(m));
  for (auto& [name, kind] : other.kinds_) {
    const auto [it, added] = kinds_.try_emplace(name, kind);
    if (!added) it->second.count += kind.count;
  }
  for (std::size_t s = 0; s < totals_.size(); ++s) totals_[s] += other.totals_[s];
  other = Diagnostics();
}

std::vector<std::string> Diagnostics::lines() const {
  // Each file's messages together, files in the order they first came, each in line order,
  // and then a line for each capped kind; with warnings first, a file's notes come after the
  // rest of its messages and the capped kinds of those.
  std::map<std::string_view, std::size_t> rank;
  // emplace leaves a file already ranked as it is, so its first message sets its place. The keys
  // view strings inside pending_, which must not change while rank is in use.
  for (const Message& m : pending_) rank.emplace(m.where, rank.size());
  using Key = std::tuple<std::size_t, bool, std::size_t>;
  std::vector<std::pair<Key, std::string>> out;
  for (const Message& m : pending_) {
    std::string text = m.where + ":";
    if (m.line) text += std::to_string(*m.line) + ":";
    const bool note_last = warnings_first_ && m.severity == Severity::note;
    out.emplace_back(Key{rank.at(m.where), note_last, m.line.value_or(0)},
                     text + " " + std::string(name_of(m.severity)) + ": " + m.text);
  }
  for (const auto& [name, kind] : kinds_) {
    if (kind.count <= kShownOfAKind) continue;
    const auto file = rank.find(kind.where);
    // SIZE_MAX as the line puts this after the file's messages of the same group; as the rank,
    // after every file.
    const Key key = warnings_first_ && file != rank.end()
                        ? Key{file->second, kind.severity == Severity::note, SIZE_MAX}
                        : Key{SIZE_MAX, false, 0};
    out.emplace_back(key, kind.where + ": " + std::string(name_of(kind.severity)) + ": and " +
                              std::to_string(kind.count - kShownOfAKind) + " more " + name +
                              " not shown");
  }
  // Only the keys are compared, so messages on one line of a file stay in the order they came.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  lines.reserve(out.size());
  for (auto& [key, text] : out) lines.push_back(std::move(text));
  return lines;
}

void Diagnostics::print() {
  for (const std::string& line : lines()) Console_Error_Line(line);
  pending_.clear();
  // Forgetting the kinds starts the cap afresh: after a print, 20 more of a kind can be shown.
  kinds_.clear();
}

void Diagnostics::print_summary(std::string_view where) const {
  std::string summary;
  for (const Severity s : {Severity::error, Severity::warning, Severity::note}) {
    if (count(s) > 0)
      summary += (summary.empty() ? "" : ", ") + Diagnostics_Count(count(s), name_of(s));
  }
  if (!summary.empty()) Console_Error_Line(std::string(where) + ": " + summary);
}

void Diagnostics::print_strict_failure(std::string_view where, std::string_view consequence) const {
  Console_Error_Line(std::string(where) +
                     ": error: " + Diagnostics_Count(count(Severity::warning), "warning") +
                     " and --strict: " + std::string(consequence));
}
