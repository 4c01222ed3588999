// The workbench's changes: what each says undoes it, and what a save writes.
#include "edit/workbench.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support.h"

namespace {

// Random changes of every kind, each undone by the change inverse() gave for
// it before it was made: undone in reverse order, the map is as it was, mark
// by mark and point by point.
TEST(Workbench, EveryChangeIsUndoneByItsInverse) {
  Temp_Dir dir;
  Workbench bench({dir / "m.ini", std::nullopt, dir / "m.control.csv"});
  Diagnostics messages;
  ASSERT_TRUE(bench.load(messages));
  std::mt19937 random(46);
  const auto pick = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n)(random);
  };
  using Kind = Edit_Change::Kind;
  for (int round = 0; round < 50; ++round) {
    const std::vector<Edit_Mark> marks_before = bench.marks();
    const std::vector<Edit_Control> controls_before = bench.controls();
    std::vector<Edit_Change> inverses;
    for (int step = 0; step < 12; ++step) {
      Edit_Change change{static_cast<Kind>(pick(6)), 0, {}, pick(2),
                         "t" + std::to_string(step), {}};
      const bool control = change.kind == Kind::add_control || change.kind == Kind::place_control ||
                           change.kind == Kind::remove_control;
      const std::size_t count = control ? bench.controls().size() : bench.marks().size();
      const bool adding = change.kind == Kind::add || change.kind == Kind::add_control;
      if (!adding && count == 0) continue;
      change.index = adding ? pick(count) : pick(count - 1);
      change.mark = {static_cast<std::int64_t>(pick(900)), static_cast<std::int64_t>(pick(700)),
                     "n" + std::to_string(step), "", "i"};
      change.control = {static_cast<double>(pick(800)) / 2, 3.5,
                        "48.1, 11." + std::to_string(step)};
      const Edit_Change back = bench.inverse(change);
      std::string why;
      ASSERT_TRUE(bench.apply(change, why)) << why;
      inverses.push_back(back);
    }
    for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
      std::string why;
      ASSERT_TRUE(bench.apply(*it, why)) << why;
    }
    EXPECT_EQ(bench.marks(), marks_before) << "round " << round;
    EXPECT_EQ(bench.controls(), controls_before) << "round " << round;
  }
}

// A change that names no mark there is is refused with why, and changes nothing.
TEST(Workbench, ChangesToNoMarkAreRefused) {
  Temp_Dir dir;
  Workbench bench({dir / "m.ini", std::nullopt, dir / "m.control.csv"});
  Diagnostics messages;
  ASSERT_TRUE(bench.load(messages));
  using Kind = Edit_Change::Kind;
  const std::uint64_t version = bench.version();
  for (const Kind kind :
       {Kind::move, Kind::retext, Kind::remove, Kind::place_control, Kind::remove_control}) {
    std::string why;
    const Edit_Change change{kind, 0, {}, 0, "", {}};
    EXPECT_EQ(bench.inverse(change).kind, kind) << "refused changes undo themselves";
    EXPECT_FALSE(bench.apply(change, why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  EXPECT_FALSE(bench.apply({Kind::add, 1, {}, 0, "", {}}, why)) << "adds past the end";
  EXPECT_EQ(bench.version(), version);
  EXPECT_FALSE(bench.dirty());
}

}  // namespace
