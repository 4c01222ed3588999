#include "import/merge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io/console.h"

namespace {

// The base letters of U+00C0 to U+00FF, as UTF-8 writes them after 0xC3 (0x80 to 0xBF);
// _ for the two that are no letter (× and ÷).
constexpr std::string_view kLatin1Letters =
    "aaaaaaaceeeeiiii"   // À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "dnooooo_ouuuuyts"   // Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "aaaaaaaceeeeiiii"   // à ... ï
    "dnooooo_ouuuuyty";  // ð ... ÿ

}  // namespace

std::string Import_Folded_Name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (std::isalnum(c) != 0) out += static_cast<char>(std::tolower(c));
      continue;
    }
    if (c == 0xC3 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        const char base = kLatin1Letters[next - 0x80];
        if (next == 0x9F) {
          out += "ss";  // ß
        } else if (next == 0x86 || next == 0xA6) {
          out += "ae";  // Æ æ
        } else if (base != '_') {
          out += base;
        }
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);  // other letters, as they stand
  }
  return out;
}

Imported Import_Merge(Imported imported, std::size_t existing, double near, bool keep_duplicates,
                      Diagnostics& messages, Import_Merge_Counts& counts,
                      std::vector<Import_Review_Row>* review) {
  const auto coords = imported.marks.coords();
  const auto texts = imported.marks.texts();
  existing = std::min(existing, coords.size());
  // The map's marks by X, so that each new one meets only those near it.
  std::vector<std::size_t> by_x(existing);
  for (std::size_t i = 0; i < existing; ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(),
            [&](std::size_t a, std::size_t b) { return coords[a].X < coords[b].X; });
  std::vector<std::string> folded(existing);
  for (std::size_t i = 0; i < existing; ++i) {
    folded[i] = Import_Folded_Name(Mark_Field_Text(texts[i].Name));
  }
  Imported out;
  out.marks = Marks(coords.size());
  out.files = imported.files;
  out.map_name = imported.map_name;
  out.map_name_file = imported.map_name_file;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    std::optional<std::size_t> twin;
    if (i >= existing) {
      const std::string name = Import_Folded_Name(Mark_Field_Text(texts[i].Name));
      const double x = coords[i].X;
      auto it = std::lower_bound(by_x.begin(), by_x.end(), x - near,
                                 [&](std::size_t j, double v) { return coords[j].X < v; });
      for (; it != by_x.end() && coords[*it].X <= x + near && !twin; ++it) {
        const double dx = coords[*it].X - x, dy = coords[*it].Y - static_cast<double>(coords[i].Y);
        if (std::hypot(dx, dy) <= near && folded[*it] == name) twin = *it;
      }
    }
    const double away = twin ? std::hypot(coords[*twin].X - static_cast<double>(coords[i].X),
                                          coords[*twin].Y - static_cast<double>(coords[i].Y))
                             : 0;
    const bool left_out = twin && !keep_duplicates;
    if (review != nullptr && i >= existing) {
      review->push_back({std::string(imported.file_of(i)), imported.sources[i].line,
                         std::string(Mark_Field_Text(texts[i].Name)), coords[i],
                         left_out ? std::nullopt : std::optional(out.marks.count()), twin,
                         twin ? std::string(Mark_Field_Text(texts[*twin].Name)) : std::string(),
                         away});
    }
    if (left_out) {
      ++counts.skipped;
      std::array<char, 32> px{};
      std::snprintf(px.data(), px.size(), "%.1f", away);
      messages.add(imported.file_of(i), imported.sources[i].line, Severity::note, "near-duplicates",
                   "the map's mark " + std::to_string(*twin) + ", " +
                       Console_Quote(Mark_Field_Text(texts[*twin].Name)) + ", lies " + px.data() +
                       " px away with a name that reads alike: left out (--keep-duplicates keeps "
                       "it)");
      continue;
    }
    ++(i < existing ? counts.kept : counts.added);
    out.marks.push_back(coords[i], texts[i]);
    out.sources.push_back(imported.sources[i]);
  }
  return out;
}
