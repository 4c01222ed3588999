#include "io/diagnostics.h"

#include <algorithm>
#include <array>

#include "io/console.h"

namespace {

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
  return ++it->second.count <= kShownOfAKind;
}

void Diagnostics::count_unshown(std::string_view kind, std::size_t came) {
  if (came <= kShownOfAKind) return;
  const auto it = kinds_.find(kind);
  if (it == kinds_.end()) return;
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
  // Each file's messages together, files in the order they first came, each in line order.
  std::map<std::string_view, std::size_t> rank;
  std::vector<const Message*> order;
  for (const Message& m : pending_) {
    rank.emplace(m.where, rank.size());
    order.push_back(&m);
  }
  std::stable_sort(order.begin(), order.end(), [&rank](const Message* a, const Message* b) {
    return std::pair(rank.at(a->where), a->line.value_or(0)) <
           std::pair(rank.at(b->where), b->line.value_or(0));
  });
  std::vector<std::string> out;
  for (const Message* m : order) {
    std::string text = m->where + ":";
    if (m->line) text += std::to_string(*m->line) + ":";
    out.push_back(text + " " + std::string(name_of(m->severity)) + ": " + m->text);
  }
  for (const auto& [name, kind] : kinds_) {
    if (kind.count <= kShownOfAKind) continue;
    out.push_back(kind.where + ": " + std::string(name_of(kind.severity)) + ": and " +
                  std::to_string(kind.count - kShownOfAKind) + " more " + name + " not shown");
  }
  return out;
}

void Diagnostics::print() {
  for (const std::string& line : lines()) Console_Error_Line(line);
  pending_.clear();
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
