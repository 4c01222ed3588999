#include "import/xml_paths.h"

#include <algorithm>
#include <cstring>

#include "io/utf8.h"

namespace {

// The bucket of a name, the same in any ASCII case: its length and its
// first and last bytes, which tell a file's few element names apart.
std::size_t bucket_of(std::string_view name) {
  if (name.empty()) return 0;
  const auto lower = [](char c) { return static_cast<unsigned>(c | 0x20); };
  return (name.size() * 7 + lower(name.front()) * 3 + lower(name.back())) & 31U;
}

bool same(std::string_view a, std::string_view b, bool any_case) {
  return any_case ? Text_Ascii_Same(a, b) : a == b;
}

}  // namespace

Xml_Paths::Xml_Paths(std::span<const Xml_Role_Path> table) {
  for (const Xml_Role_Path& row : table) {
    std::vector<std::string_view> steps;
    for (std::size_t begin = 0;;) {
      const std::size_t slash = row.path.find('/', begin);
      steps.push_back(row.path.substr(begin, slash - begin));
      if (slash == std::string_view::npos) break;
      begin = slash + 1;
    }
    const bool rooted = steps.front().empty();
    if (rooted) steps.erase(steps.begin());
    std::reverse(steps.begin(), steps.end());
    const bool gaps = std::find(steps.begin(), steps.end(), std::string_view()) != steps.end();
    rows_.push_back({std::move(steps), row.role, row.any_case, rooted, gaps});
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    buckets_[bucket_of(rows_[r].steps.front())].push_back(static_cast<std::uint16_t>(r));
  }
}

// Whether the row's steps from s match the open elements from the
// innermost-but-o outward, a gap taking any number of them.
bool Xml_Paths::match_from(const Row& row, std::size_t s, std::size_t o) const {
  const std::size_t n = open_.size();
  if (s == row.steps.size()) return !row.rooted || o == n;
  if (row.steps[s].empty()) {
    for (std::size_t k = o; k <= n; ++k) {
      if (match_from(row, s + 1, k)) return true;
    }
    return false;
  }
  return o < n && same(row.steps[s], open_[n - 1 - o].view(), row.any_case) &&
         match_from(row, s + 1, o + 1);
}

bool Xml_Paths::matches(const Row& row) const {
  const std::size_t n = open_.size();
  if (row.gaps) return match_from(row, 0, 0);
  // Steps without a gap match the innermost elements one for one.
  if (row.steps.size() > n || (row.rooted && row.steps.size() != n)) return false;
  for (std::size_t k = 0; k < row.steps.size(); ++k) {
    if (!same(row.steps[k], open_[n - 1 - k].view(), row.any_case)) return false;
  }
  return true;
}

std::span<const int> Xml_Paths::enter(std::string_view name) {
  const std::uint32_t parent = open_.empty() ? 0 : open_.back().node;
  Open& open = open_.emplace_back();
  // A name longer than any a row gives is kept as none: it matches no row all the same.
  if (name.size() <= Name::kMost) {
    open.name.size = static_cast<std::uint8_t>(name.size());
    std::memcpy(open.name.words.data(), name.data(), name.size());
  }
  open.roles = roles_.size();
  open.node = kNone;
  if (parent != kNone) {
    for (std::uint32_t child = nodes_[parent].first_child; child != kNone;
         child = nodes_[child].next_sibling) {
      const Node& node = nodes_[child];
      if (!node.name.same(open.name)) continue;
      open.node = child;
      for (std::uint32_t r = 0; r < node.role_count; ++r)
        roles_.push_back(node_roles_[node.roles + r]);
      return std::span<const int>(roles_).subspan(open.roles);
    }
  }
  for (const std::uint16_t r : buckets_[bucket_of(open.view())]) {
    if (matches(rows_[r])) roles_.push_back(rows_[r].role);
  }
  if (parent != kNone && nodes_.size() < kMostNodes) {
    Node node;
    node.name = open.name;
    node.next_sibling = nodes_[parent].first_child;
    node.roles = static_cast<std::uint32_t>(node_roles_.size());
    node.role_count = static_cast<std::uint32_t>(roles_.size() - open.roles);
    node_roles_.insert(node_roles_.end(), roles_.begin() + static_cast<std::ptrdiff_t>(open.roles),
                       roles_.end());
    open.node = static_cast<std::uint32_t>(nodes_.size());
    nodes_[parent].first_child = open.node;
    nodes_.push_back(node);
  }
  return std::span<const int>(roles_).subspan(open.roles);
}
