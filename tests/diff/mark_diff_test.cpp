// The alignment of two versions of a map's marks: on generated pairs with
// known edits it finds exactly the edits applied, and its equal marks are
// as many as a longest common subsequence computed independently.
#include "diff/mark_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "reference/oracles.h"
#include "support.h"

namespace {

Test_Mark make_mark(int x, int y, const std::string& name, const std::string& tel,
                    const std::string& info) {
  Test_Mark m{};
  m.X = x;
  m.Y = y;
  std::memcpy(m.Name.data(), name.data(), std::min(name.size(), m.Name.size() - 1));
  std::memcpy(m.Tel.data(), tel.data(), std::min(tel.size(), m.Tel.size() - 1));
  std::memcpy(m.Info.data(), info.data(), std::min(info.size(), m.Info.size() - 1));
  return m;
}

// A mark no other generated mark equals or resembles: its own place and texts.
Test_Mark fresh_mark(std::mt19937& random, int serial) {
  const std::string id = std::to_string(serial) + "-" + std::to_string(random() % 100000);
  return make_mark(static_cast<int>(random() % 2000000) - 1000000, serial, "Mark " + id,
                   "Tel " + id, "Info " + id);
}

using Change = std::tuple<Diff_Kind, std::optional<std::uint32_t>, std::optional<std::uint32_t>,
                          bool, std::uint8_t>;

// The changes one a line, so that a failure shows where they part.
std::string text_of(const std::vector<Change>& changes) {
  std::string text;
  const auto index = [](std::optional<std::uint32_t> i) { return i ? std::to_string(*i) : "-"; };
  for (const auto& [kind, old_index, new_index, moved, fields] : changes) {
    text += std::string(Diff_Kind_Name(kind)) + " " + index(old_index) + " " + index(new_index) +
            (moved ? " moved" : "") + " fields " + std::to_string(fields) + "\n";
  }
  return text;
}

std::string text_of(const Mark_Diff& diff) {
  std::vector<Change> changes;
  for (const Diff_Change& c : diff.changes) {
    changes.emplace_back(c.kind, c.old_index, c.new_index, c.moved, c.fields);
  }
  return text_of(changes);
}

// Random inserts, deletions, moves and text edits, at most one for each
// mark, find exactly those edits, and the renumbered marks as ranges.
TEST(Mark_Diff, FindsExactlyTheEditsApplied) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(random() % 120);
    std::vector<Test_Mark> old_marks, new_marks;
    for (int i = 0; i < n; ++i) old_marks.push_back(fresh_mark(random, i));
    // A diff tells the marks between two kept ones removed first, then added.
    std::vector<Change> expected, added;
    std::set<std::pair<std::uint32_t, std::uint32_t>> renumbered;
    int serial = n;
    const auto new_index = [&] { return static_cast<std::uint32_t>(new_marks.size()); };
    for (int i = 0; i <= n; ++i) {
      while (random() % 12 == 0) {
        added.emplace_back(Diff_Kind::added, std::nullopt, new_index(), false, 0);
        new_marks.push_back(fresh_mark(random, serial++));
      }
      if (i == n) break;
      const auto edit = random() % 10;
      if (edit != 0) {  // not removed: the added marks before it come first
        expected.insert(expected.end(), added.begin(), added.end());
        added.clear();
      }
      const auto old_index = static_cast<std::uint32_t>(i);
      Test_Mark m = old_marks[static_cast<std::size_t>(i)];
      switch (edit) {
        case 0:
          expected.emplace_back(Diff_Kind::removed, old_index, std::nullopt, false, 0);
          continue;
        case 1:
          m.X += 1 + static_cast<int>(random() % 50);
          expected.emplace_back(Diff_Kind::moved, old_index, new_index(), true, 0);
          break;
        case 2: {
          const std::size_t f = random() % 3;
          const std::span<char> text = f == 0   ? std::span<char>(m.Name)
                                       : f == 1 ? std::span<char>(m.Tel)
                                                : std::span<char>(m.Info);
          text[0] = text[0] == 'x' ? 'y' : 'x';
          expected.emplace_back(Diff_Kind::changed, old_index, new_index(), false,
                                static_cast<std::uint8_t>(1u << f));
          break;
        }
        default:
          break;
      }
      if (old_index != new_index()) renumbered.emplace(old_index, new_index());
      new_marks.push_back(m);
    }
    expected.insert(expected.end(), added.begin(), added.end());
    const Marks a = marks_of(old_marks), b = marks_of(new_marks);
    const Mark_Diff diff = Diff_Marks(a, b);
    ASSERT_EQ(text_of(diff), text_of(expected)) << "round " << round;
    std::set<std::pair<std::uint32_t, std::uint32_t>> shifted;
    for (const Diff_Shift& s : diff.shifts) {
      for (std::uint32_t k = 0; k < s.count; ++k) shifted.emplace(s.old_first + k, s.new_first + k);
    }
    EXPECT_EQ(shifted, renumbered) << "round " << round;
    for (std::size_t k = 1; k < diff.shifts.size(); ++k) {  // each range as long as it can be
      const Diff_Shift& a_run = diff.shifts[k - 1];
      const Diff_Shift& b_run = diff.shifts[k];
      EXPECT_FALSE(a_run.old_first + a_run.count == b_run.old_first &&
                   a_run.new_first + a_run.count == b_run.new_first);
    }
  }
}

// Lists of few distinct marks (many repeats, where an alignment can go
// wrong) keep as many equal marks as the longest common subsequence, and
// everything else is told as added, removed, moved or changed.
TEST(Mark_Diff, KeepsALongestCommonSubsequence) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const auto list = [&](std::size_t n) {
      std::vector<Test_Mark> marks;
      for (std::size_t i = 0; i < n; ++i) {
        const int v = static_cast<int>(random() % 4);
        marks.push_back(make_mark(v, 0, "n" + std::to_string(v), "t", "i"));
      }
      return marks;
    };
    const Marks a = marks_of(list(random() % 60)), b = marks_of(list(random() % 60));
    const Mark_Diff diff = Diff_Marks(a, b);
    std::size_t unchanged_pairs = diff.same, removed = 0, added = 0, paired = 0;
    for (const Diff_Change& c : diff.changes) {
      removed += c.kind == Diff_Kind::removed;
      added += c.kind == Diff_Kind::added;
      paired += c.old_index && c.new_index;
    }
    EXPECT_EQ(removed + paired + unchanged_pairs, a.count());
    EXPECT_EQ(added + paired + unchanged_pairs, b.count());
    EXPECT_EQ(unchanged_pairs, Reference_Common_Marks(a, b)) << "round " << round;
  }
  // The same marks, and no marks at all: nothing changed.
  const Marks same = marks_of({make_mark(1, 2, "a", "b", "c"), make_mark(1, 2, "a", "b", "c")});
  EXPECT_TRUE(Diff_Marks(same, same).changes.empty());
  EXPECT_TRUE(Diff_Marks(Marks(), Marks()).changes.empty());
}

}  // namespace
