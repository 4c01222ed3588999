/*
 * Builds a mark file's expected bytes by joining head, coordinates and text records, and counts
 * common marks with a two-row table.
 */
#include "reference/oracles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "diff/mark_diff.h"
#include "markfile/qrlfs_file.h"

std::string Reference_Mark_Image(const Map& map) {
  if (map.error) return "";
  const auto head = QRLFS_Head_And_Coords(map.marks.coords());
  std::string image(head.begin(), head.end());
  image.append(reinterpret_cast<const char*>(map.marks.texts().data()),
               map.count() * sizeof(Mark_Text));
  return image;
}

std::size_t Reference_Common_Marks(const Marks& a, const Marks& b) {
  std::vector<std::size_t> row(b.count() + 1, 0), previous(row);
  for (std::size_t i = 1; i <= a.count(); ++i) {
    // The row just finished becomes previous, and the older one is overwritten. Column 0 is never
    // written, so it stays 0 in both.
    std::swap(row, previous);
    for (std::size_t j = 1; j <= b.count(); ++j) {
      row[j] = Diff_Same_Mark(a, i - 1, b, j - 1) ? previous[j - 1] + 1
                                                  : std::max(previous[j], row[j - 1]);
    }
  }
  return row[b.count()];
}
