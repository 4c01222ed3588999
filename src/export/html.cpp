#include "export/html.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "export/html_page.h"
#include "export/json_text.h"
#include "export/text_fields.h"

namespace {

// Appends the bytes in base64, for a data: URL.
void append_base64(Huge_String& out, std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[group >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
}

// Appends, as JSON, the lists of marks that share a key (a position, a
// name): each list in ascending order, the lists in the order of their first
// marks. The page draws each position's marks as one dot and lists both as
// problems; sorting here spares the browser hashing 8160 keys.
template <typename Key>
void append_sharing(Huge_String& out, std::size_t count, Key key) {
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // [begin, end) in order, two marks or more
  for (std::size_t begin = 0, end = 0; begin < count; begin = end) {
    for (end = begin + 1; end < count && key(order[end]) == key(order[begin]); ++end) {
    }
    if (end - begin > 1) runs.emplace_back(begin, end);
  }
  std::sort(runs.begin(), runs.end(),
            [&](const auto& a, const auto& b) { return order[a.first] < order[b.first]; });
  out += '[';
  for (std::size_t r = 0; r < runs.size(); ++r) {
    out += r == 0 ? "[" : ",[";
    for (std::size_t k = runs[r].first; k < runs[r].second; ++k) {
      if (k != runs[r].first) out += ',';
      Huge_Append_Integer(out, order[k]);
    }
    out += ']';
  }
  out += ']';
}

}  // namespace

Huge_String Export_Html(std::span<const QRLFS_Mark> marks, const Export_Options& options,
                        Export_Warnings& warnings) {
  Huge_String out(HTML_PAGE_HEAD);
  out.reserve(HTML_PAGE_HEAD.size() + HTML_PAGE_TAIL.size() + marks.size() * 220 +
              (options.background ? options.background->bytes.size() / 3 * 4 + 128 : 0));
  // JSON that may stand inside <script>: no '<' can close the element, and
  // no '>' or '&' can be read as markup.
  out += "{\"title\":";
  Json_Append_String(out, options.map_name.empty() ? "Marks" : options.map_name, true);
  out += ",\"source\":";
  Json_Append_String(out, options.source, true);
  out += ",\"together\":";
  append_sharing(out, marks.size(), [&](std::size_t i) { return std::pair(marks[i].X, marks[i].Y); });
  out += ",\"sameName\":";
  append_sharing(out, marks.size(), [&](std::size_t i) {
    return std::string_view(marks[i].Name.data(), strnlen(marks[i].Name.data(), marks[i].Name.size()));
  });
  out += '}';
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    if (i % HTML_MARKS_A_PIECE == 0) out += HTML_PAGE_MARKS;
    out += i % HTML_MARKS_A_PIECE == 0 ? "[[" : ",[";
    Huge_Append_Integer(out, m.X);
    out += ',';
    Huge_Append_Integer(out, m.Y);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Name, i, "Name", warnings), true);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Tel, i, "Tel", warnings), true);
    out += ',';
    Json_Append_String(out, Export_Utf8_Field(m.Info, i, "Info", warnings), true);
    out += ']';
    if (i % HTML_MARKS_A_PIECE == HTML_MARKS_A_PIECE - 1 || i + 1 == marks.size()) out += ']';
  }
  if (options.background) {
    const Export_Picture& picture = *options.background;
    out += HTML_PAGE_PICTURE;
    out += "{\"src\":\"data:";
    out += picture.mime_type;
    out += ";base64,";
    append_base64(out, picture.bytes);
    out += "\",\"x\":";
    Json_Append_Number(out, picture.x);
    out += ",\"y\":";
    Json_Append_Number(out, picture.y);
    out += ",\"scale\":";
    Json_Append_Number(out, picture.scale);
    out += '}';
  }
  out += HTML_PAGE_TAIL;
  return out;
}
