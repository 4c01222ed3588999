#include "diff/mark_diff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;  // old index, new index

std::array<std::string_view, 3> texts_of(const Marks& marks, std::size_t i) {
  const Mark_Text& t = marks.texts()[i];
  return {Mark_Field_Text(t.Name), Mark_Field_Text(t.Tel), Mark_Field_Text(t.Info)};
}

bool same_place(const Marks& a, std::size_t i, const Marks& b, std::size_t j) {
  return a.coords()[i].X == b.coords()[j].X && a.coords()[i].Y == b.coords()[j].Y;
}

// The texts of mark j of b that differ from mark i of a, as Diff_Field bits.
std::uint8_t differing_texts(const Marks& a, std::size_t i, const Marks& b, std::size_t j) {
  const auto old_texts = texts_of(a, i), new_texts = texts_of(b, j);
  std::uint8_t fields = 0;
  for (std::size_t f = 0; f < 3; ++f) {
    if (old_texts[f] != new_texts[f]) fields |= static_cast<std::uint8_t>(1u << f);
  }
  return fields;
}

// Whether two marks are one mark that moved or changed: the same place, or
// two of the three texts the same.
bool similar(const Marks& a, std::size_t i, const Marks& b, std::size_t j) {
  const std::uint8_t fields = differing_texts(a, i, b, j);
  return same_place(a, i, b, j) || (fields & (fields - 1)) == 0;
}

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * 0x100000001b3u;
}

// A hash of every field of each mark, so that most unequal marks are told
// apart without comparing their texts.
std::vector<std::uint64_t> mark_hashes(const Marks& marks) {
  std::vector<std::uint64_t> hashes(marks.count());
  for (std::size_t i = 0; i < marks.count(); ++i) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    hash = mix(hash, static_cast<std::uint32_t>(marks.coords()[i].X));
    hash = mix(hash, static_cast<std::uint32_t>(marks.coords()[i].Y));
    for (const std::string_view text : texts_of(marks, i)) {
      hash = mix(hash, std::hash<std::string_view>{}(text));
    }
    hashes[i] = hash;
  }
  return hashes;
}

// A shortest edit script between the two lists of marks (Myers' algorithm
// in linear space: each range split at the middle of its shortest path),
// given as the pairs of equal marks it keeps, ascending.
class Aligner {
 public:
  Aligner(const Marks& a, const Marks& b)
      : a_(a), b_(b), ha_(mark_hashes(a)), hb_(mark_hashes(b)) {}

  std::vector<Pair> run() {
    std::vector<Range> ranges{{0, static_cast<long>(a_.count()), 0, static_cast<long>(b_.count())}};
    while (!ranges.empty()) {
      Range r = ranges.back();
      ranges.pop_back();
      while (r.a0 < r.a1 && r.b0 < r.b1 && equal(r.a0, r.b0)) keep(r.a0++, r.b0++);
      while (r.a0 < r.a1 && r.b0 < r.b1 && equal(r.a1 - 1, r.b1 - 1)) keep(--r.a1, --r.b1);
      if (r.a0 == r.a1 || r.b0 == r.b1) continue;
      const auto at = split(r);
      if (!at) continue;  // nothing in common
      ranges.push_back({r.a0, r.a0 + at->first, r.b0, r.b0 + at->second});
      ranges.push_back({r.a0 + at->first, r.a1, r.b0 + at->second, r.b1});
    }
    std::sort(kept_.begin(), kept_.end());
    return std::move(kept_);
  }

 private:
  struct Range {
    long a0, a1, b0, b1;
  };

  bool equal(long i, long j) const {
    const auto x = static_cast<std::size_t>(i), y = static_cast<std::size_t>(j);
    return ha_[x] == hb_[y] && Diff_Same_Mark(a_, x, b_, y);
  }
  void keep(long i, long j) {
    kept_.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
  }

  // Where the range's shortest path crosses its middle, as offsets into the
  // range; nullopt when the two lists share nothing there. The range starts
  // and ends with unequal marks.
  std::optional<std::pair<long, long>> split(const Range& r) const {
    const long n = r.a1 - r.a0, m = r.b1 - r.b0;
    const long max_d = (n + m + 1) / 2, offset = max_d, length = 2 * max_d + 2;
    std::vector<long> forward(static_cast<std::size_t>(length), -1), backward(forward);
    const auto at = [](std::vector<long>& v, long k) -> long& {
      return v[static_cast<std::size_t>(k)];
    };
    at(forward, offset + 1) = 0;
    at(backward, offset + 1) = 0;
    const long delta = n - m;
    const bool odd = delta % 2 != 0;
    long k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (long d = 0; d < max_d; ++d) {
      for (long k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const long o = offset + k1;
        long x = k1 == -d || (k1 != d && at(forward, o - 1) < at(forward, o + 1))
                     ? at(forward, o + 1)
                     : at(forward, o - 1) + 1;
        long y = x - k1;
        while (x < n && y < m && equal(r.a0 + x, r.b0 + y)) ++x, ++y;
        at(forward, o) = x;
        if (x > n) {
          k1_end += 2;
        } else if (y > m) {
          k1_start += 2;
        } else if (odd) {
          const long o2 = offset + delta - k1;
          if (o2 >= 0 && o2 < length && at(backward, o2) != -1 && x >= n - at(backward, o2)) {
            return inside(x, y, n, m);
          }
        }
      }
      for (long k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const long o = offset + k2;
        long x = k2 == -d || (k2 != d && at(backward, o - 1) < at(backward, o + 1))
                     ? at(backward, o + 1)
                     : at(backward, o - 1) + 1;
        long y = x - k2;
        while (x < n && y < m && equal(r.a1 - x - 1, r.b1 - y - 1)) ++x, ++y;
        at(backward, o) = x;
        if (x > n) {
          k2_end += 2;
        } else if (y > m) {
          k2_start += 2;
        } else if (!odd) {
          const long o1 = offset + delta - k2;
          if (o1 >= 0 && o1 < length && at(forward, o1) != -1) {
            const long x1 = at(forward, o1), y1 = offset + x1 - o1;
            if (x1 >= n - x) return inside(x1, y1, n, m);
          }
        }
      }
    }
    return std::nullopt;
  }

  // A split that leaves the whole range on one side would not shorten it:
  // taken as no split, so that the work always ends.
  static std::optional<std::pair<long, long>> inside(long x, long y, long n, long m) {
    if ((x == 0 && y == 0) || (x == n && y == m)) return std::nullopt;
    return std::pair{x, y};
  }

  const Marks& a_;
  const Marks& b_;
  std::vector<std::uint64_t> ha_, hb_;
  std::vector<Pair> kept_;
};

// Between two kept marks, pairs each removed mark with the first added mark
// after the last one paired that is similar to it, found through hashes of
// its place and of each two of its texts.
void pair_similar(const Marks& a, std::uint32_t i0, std::uint32_t i1, const Marks& b,
                  std::uint32_t j0, std::uint32_t j1, std::vector<Pair>& pairs) {
  if (i0 == i1 || j0 == j1) return;
  const auto keys = [](const Marks& marks, std::size_t i) {
    const auto t = texts_of(marks, i);
    const std::hash<std::string_view> h;
    return std::array<std::uint64_t, 4>{
        mix(1, static_cast<std::uint32_t>(marks.coords()[i].X)) ^
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(marks.coords()[i].Y)) << 32,
        mix(mix(2, h(t[0])), h(t[1])), mix(mix(3, h(t[0])), h(t[2])),
        mix(mix(4, h(t[1])), h(t[2]))};
  };
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> added;
  for (std::uint32_t j = j0; j < j1; ++j) {
    for (const std::uint64_t key : keys(b, j)) added[key].push_back(j);
  }
  std::uint32_t next = j0;
  for (std::uint32_t i = i0; i < i1 && next < j1; ++i) {
    std::uint32_t best = j1;
    for (const std::uint64_t key : keys(a, i)) {
      const auto found = added.find(key);
      if (found == added.end()) continue;
      const auto& list = found->second;
      for (auto j = std::lower_bound(list.begin(), list.end(), next); j != list.end() && *j < best;
           ++j) {
        if (similar(a, i, b, *j)) {
          best = *j;
          break;
        }
      }
    }
    if (best == j1) continue;
    pairs.emplace_back(i, best);
    next = best + 1;
  }
}

// The alignment: the equal marks, and the similar ones between them.
std::vector<Pair> align(const Marks& a, const Marks& b) {
  const std::vector<Pair> kept = Aligner(a, b).run();
  std::vector<Pair> pairs;
  pairs.reserve(kept.size());
  Pair last{0, 0};
  for (std::size_t k = 0; k <= kept.size(); ++k) {
    const Pair end = k < kept.size() ? kept[k]
                                     : Pair{static_cast<std::uint32_t>(a.count()),
                                            static_cast<std::uint32_t>(b.count())};
    pair_similar(a, last.first, end.first, b, last.second, end.second, pairs);
    if (k < kept.size()) pairs.push_back(end);
    last = {end.first + 1, end.second + 1};
  }
  return pairs;
}

std::vector<Diff_Shift> shifts_of(const std::vector<Pair>& pairs) {
  std::vector<Diff_Shift> shifts;
  for (const auto& [i, j] : pairs) {
    if (i == j) continue;
    if (!shifts.empty()) {
      Diff_Shift& run = shifts.back();
      if (run.old_first + run.count == i && run.new_first + run.count == j) {
        ++run.count;
        continue;
      }
    }
    shifts.push_back({i, j, 1});
  }
  return shifts;
}

}  // namespace

bool Diff_Same_Mark(const Marks& a, std::size_t i, const Marks& b, std::size_t j) {
  if (!same_place(a, i, b, j)) return false;
  // Texts of the same bytes read the same: nearly every pair the edit script
  // compares, told with one compare of the records.
  if (std::memcmp(&a.texts()[i], &b.texts()[j], sizeof(Mark_Text)) == 0) return true;
  return differing_texts(a, i, b, j) == 0;
}

Mark_Diff Diff_Marks(const Marks& old_marks, const Marks& new_marks) {
  Mark_Diff diff;
  const std::vector<Pair> pairs = align(old_marks, new_marks);
  std::uint32_t i = 0, j = 0;
  for (std::size_t k = 0; k <= pairs.size(); ++k) {
    const Pair next = k < pairs.size() ? pairs[k]
                                       : Pair{static_cast<std::uint32_t>(old_marks.count()),
                                              static_cast<std::uint32_t>(new_marks.count())};
    for (; i < next.first; ++i) diff.changes.push_back({Diff_Kind::removed, i, std::nullopt});
    for (; j < next.second; ++j) diff.changes.push_back({Diff_Kind::added, std::nullopt, j});
    if (k == pairs.size()) break;
    const bool moved = !same_place(old_marks, i, new_marks, j);
    const std::uint8_t fields = differing_texts(old_marks, i, new_marks, j);
    if (moved || fields != 0) {
      diff.changes.push_back(
          {fields != 0 ? Diff_Kind::changed : Diff_Kind::moved, i, j, moved, fields});
    } else {
      ++diff.same;
    }
    ++i;
    ++j;
  }
  diff.shifts = shifts_of(pairs);
  return diff;
}

std::string_view Diff_Kind_Name(Diff_Kind kind) {
  switch (kind) {
    case Diff_Kind::added:
      return "added";
    case Diff_Kind::removed:
      return "removed";
    case Diff_Kind::moved:
      return "moved";
    case Diff_Kind::changed:
      return "changed";
  }
  return "";
}
