// Arbitrary bytes as two versions of a map's marks, few values each so that
// marks repeat and resemble each other: the changes the diff tells, with the
// unchanged marks between them, account for every mark of both once, in
// order; each change is what the two marks really differ in; the marks kept
// unchanged are as many as a longest common subsequence; and the shifts are
// exactly the aligned marks whose index changed.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "diff/mark_diff.h"
#include "fuzz_support.h"
#include "reference/oracles.h"

namespace {

// Marks from 5 bytes each (X, Y, Name, Tel, Info, each one of four values).
Marks marks_from(const std::uint8_t* data, std::size_t count) {
  Marks marks;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* m = data + 5 * i;
    Mark_Text text{};
    text.Name[0] = static_cast<char>('a' + m[2] % 4);
    text.Tel[0] = static_cast<char>('a' + m[3] % 4);
    text.Info[0] = static_cast<char>('a' + m[4] % 4);
    marks.push_back({m[0] % 4, m[1] % 4}, text);
  }
  return marks;
}

void check_change(const Diff_Change& c, const Marks& a, const Marks& b) {
  if (!c.old_index || !c.new_index) {
    if (c.old_index.has_value() == c.new_index.has_value() || c.moved || c.fields != 0 ||
        (c.kind == Diff_Kind::added) != c.new_index.has_value()) {
      finding("an added or removed mark told wrongly");
    }
    return;
  }
  const Mark_Coord from = a.coords()[*c.old_index], to = b.coords()[*c.new_index];
  const bool moved = from.X != to.X || from.Y != to.Y;
  std::uint8_t fields = 0;
  const Mark_Text& x = a.texts()[*c.old_index];
  const Mark_Text& y = b.texts()[*c.new_index];
  if (x.Name[0] != y.Name[0]) fields |= diff_name;
  if (x.Tel[0] != y.Tel[0]) fields |= diff_tel;
  if (x.Info[0] != y.Info[0]) fields |= diff_info;
  if (c.moved != moved || c.fields != fields || (!moved && fields == 0) ||
      c.kind != (fields != 0 ? Diff_Kind::changed : Diff_Kind::moved)) {
    finding("a change that is not what the two marks differ in");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t all = (size - 1) / 5, old_count = std::min<std::size_t>(data[0], all);
  const Marks a = marks_from(data + 1, old_count);
  const Marks b = marks_from(data + 1 + 5 * old_count, all - old_count);
  const Mark_Diff diff = Diff_Marks(a, b);

  // The whole alignment again: the unchanged marks fill the room between the changes.
  std::set<std::pair<std::size_t, std::size_t>> moved_index;
  std::size_t i = 0, j = 0, same = 0;
  const auto keep_until = [&](std::size_t old_end, std::size_t new_end) {
    while (i < old_end && j < new_end) {
      if (!Diff_Same_Mark(a, i, b, j)) finding("an unchanged mark that changed");
      if (i != j) moved_index.emplace(i, j);
      ++i, ++j, ++same;
    }
  };
  for (const Diff_Change& c : diff.changes) {
    check_change(c, a, b);
    if (c.old_index && c.new_index) {
      keep_until(*c.old_index, *c.new_index);
      if (i != *c.old_index || j != *c.new_index) finding("the changes leave marks out");
      if (i != j) moved_index.emplace(i, j);
      ++i, ++j;
    } else if (c.old_index) {
      if (*c.old_index < i) finding("a removed mark out of order");
      keep_until(*c.old_index, b.count());
      if (i != *c.old_index) finding("the changes leave marks out");
      ++i;
    } else {
      if (*c.new_index < j) finding("an added mark out of order");
      keep_until(a.count(), *c.new_index);
      if (j != *c.new_index) finding("the changes leave marks out");
      ++j;
    }
  }
  keep_until(a.count(), b.count());
  if (i != a.count() || j != b.count()) finding("marks neither kept nor changed");
  if (same != diff.same) finding("the count of unchanged marks is wrong");
  if (same != Reference_Common_Marks(a, b))
    finding("fewer unchanged marks than a longest common subsequence");

  std::set<std::pair<std::size_t, std::size_t>> shifted;
  for (const Diff_Shift& s : diff.shifts) {
    for (std::uint32_t k = 0; k < s.count; ++k) shifted.emplace(s.old_first + k, s.new_first + k);
  }
  if (shifted != moved_index) finding("the shifts are not the marks whose index changed");
  return 0;
}
