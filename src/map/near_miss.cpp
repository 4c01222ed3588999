/*
 * Matches names found in a description against those the loader asks for, ignoring ASCII case and
 * surrounding blanks. One function words why a near match fails, the other gives the proper
 * spelling of the section a header resembles. Both trim first, then share one case-folding
 * comparison.
 */
#include "map/near_miss.h"

#include <algorithm>
#include <vector>

#include "description/description.h"
#include "ini/io_ini.h"
#include "io/utf8.h"

namespace {

// Only A to Z change, so the bytes of other UTF-8 letters must match exactly.
char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Sizes are compared first because std::equal reads b as far as a goes.
bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return folded(x) == folded(y); });
}

}  // namespace

std::optional<std::string> Map_Near_Miss(std::string_view name, std::string_view wanted,
                                         bool header) {
  const std::string_view inner = Text_Trimmed(name);
  if (name == wanted || !same_but_case(inner, wanted)) return std::nullopt;
  std::vector<std::string> why;
  const std::string_view before = name.substr(0, name.find_first_not_of(" \t"));
  const std::string_view after = name.substr(name.find_last_not_of(" \t") + 1);
  // One tab names the whole run, even when blanks are mixed in.
  const auto blank = [](std::string_view b) {
    return b.find('\t') != std::string_view::npos ? "a tab" : "a blank";
  };
  if (header && (!before.empty() || !after.empty())) why.push_back("blanks inside the brackets");
  if (!header && !before.empty()) why.push_back(std::string(blank(before)) + " before the key");
  if (!header && !after.empty()) why.push_back(std::string(blank(after)) + " after the key");
  if (inner != wanted) why.push_back("written in another case");
  std::string joined;
  for (const std::string& w : why) joined += (joined.empty() ? "" : " and ") + w;
  return joined;
}

std::optional<std::string> Map_Section_Like(std::string_view name,
                                            std::optional<std::size_t> last_mark) {
  const std::string_view inner = Text_Trimmed(name);
  // An exact spelling counts here too, unlike in Map_Near_Miss.
  if (same_but_case(inner, DESCRIPTION_MAP_SECTION)) return std::string(DESCRIPTION_MAP_SECTION);
  constexpr std::size_t kPrefix = DESCRIPTION_MARK_PREFIX.size();
  if (!last_mark || inner.size() <= kPrefix ||
      !same_but_case(inner.substr(0, kPrefix), DESCRIPTION_MARK_PREFIX)) {
    return std::nullopt;
  }
  // The prefix is put back in its exact case, so geomark3 is looked up as GeoMark3; with last_mark
  // 2 it is then refused.
  const auto n = Description_Mark_Of(std::string(DESCRIPTION_MARK_PREFIX) +
                                     std::string(inner.substr(kPrefix)));
  if (!n || *n > *last_mark) return std::nullopt;
  return Description_Mark_Section(*n);
}
