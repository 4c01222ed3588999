// mark_diff.h - what changed from one version of a map's marks to the next.
//
// The device addresses a mark by its index, so one mark inserted in the
// middle renumbers every later one. The marks are aligned by content, as
// diff(1) aligns lines: first the marks equal in every field (a shortest
// edit script over the two lists), then, between two such marks, a removed
// mark and an added one that agree in their place or in two of their three
// texts are one mark that moved or changed. What is left is added or
// removed. Texts compare as the device reads them (up to their NUL).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "marks/marks.h"

enum class Diff_Kind { added, removed, moved, changed };

// The texts of a mark a change may name, as bits.
enum Diff_Field : std::uint8_t { diff_name = 1, diff_tel = 2, diff_info = 4 };

struct Diff_Change {
  Diff_Kind kind;
  std::optional<std::uint32_t> old_index;  // none for an added mark
  std::optional<std::uint32_t> new_index;  // none for a removed mark
  bool moved = false;                      // X/Y differ (kind moved, or changed with a move)
  std::uint8_t fields = 0;  // the texts that differ (Diff_Field bits); kind changed when any
};

// A run of marks kept in order whose index changed by the same amount:
// old_first + k is now new_first + k, for k below count.
struct Diff_Shift {
  std::uint32_t old_first, new_first, count;
};

struct Mark_Diff {
  std::vector<Diff_Change> changes;  // in the order of the marks, removed before added
  std::vector<Diff_Shift> shifts;    // ascending
  std::size_t same = 0;              // marks kept unchanged (their index may have changed)
};

// What changed from old_marks to new_marks.
Mark_Diff Diff_Marks(const Marks& old_marks, const Marks& new_marks);

// Whether two marks are equal in every field, as the device reads them.
bool Diff_Same_Mark(const Marks& a, std::size_t i, const Marks& b, std::size_t j);

// The name of a kind as the json format writes it ("added", ...).
std::string_view Diff_Kind_Name(Diff_Kind kind);
