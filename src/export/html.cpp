#include "export/html.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "export/html_page.h"
#include "export/json_text.h"
#include "export/markup_text.h"
#include "export/text_fields.h"
#include "io/utf8.h"
#include "map/shared_marks.h"
#include "place/picture.h"

namespace {

// Appends the bytes in base64, for a data: URL.
void append_base64(Text_Sink& out, std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.expect((bytes.size() + 2) / 3 * 4);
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

// Appends, as JSON, the lists of marks that share a value from pairs
// (first, later) ordered by the later mark: each list the first mark and
// those that repeat it, ascending, the lists in the order of their first
// marks. The page draws each shared place as one dot and lists both kinds
// as problems; finding them here spares the browser hashing 8160 keys.
void append_sharing(Text_Sink& out,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> lists;
  for (const auto& [first, later] : pairs) lists[first].push_back(later);
  out += '[';
  for (const auto& [first, later] : lists) {
    out += out.back() == '[' ? "[" : ",[";
    out.append_integer(first);
    for (const std::uint32_t i : later) {
      out += ',';
      out.append_integer(i);
    }
    out += ']';
  }
  out += ']';
}

void append_indexes(Text_Sink& out, const std::vector<std::uint32_t>& indexes) {
  out += '[';
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (k) out += ',';
    out.append_integer(indexes[k]);
  }
  out += ']';
}

// Appends what changed since the older marks, for the page to draw.
void append_changes(Text_Sink& out, const Export_Changes& changes) {
  out += HTML_PAGE_CHANGES;
  out += "{\"old\":";
  Json_Append_String(out, changes.old_source, true);
  out += ",\"added\":";
  append_indexes(out, changes.added);
  out += ",\"changed\":[";
  for (std::size_t k = 0; k < changes.changed.size(); ++k) {
    const Export_Changes::Changed& c = changes.changed[k];
    out += k ? ",[" : "[";
    out.append_integer(c.index);
    for (const std::optional<std::string>& was : c.was) {
      out += ',';
      if (was) {
        Json_Append_String(out, *was, true);
      } else {
        out += "null";
      }
    }
    out += ']';
  }
  out += ']';
  out += ",\"moved\":[";
  for (std::size_t k = 0; k < changes.moved.size(); ++k) {
    const auto& m = changes.moved[k];
    out += k ? ",[" : "[";
    out.append_integer(m.index);
    out += ',';
    out.append_integer(m.old_x);
    out += ',';
    out.append_integer(m.old_y);
    out += ']';
  }
  out += "],\"removed\":[";
  for (std::size_t k = 0; k < changes.removed.size(); ++k) {
    const auto& r = changes.removed[k];
    out += k ? ",[" : "[";
    out.append_integer(r.old_index);
    out += ',';
    out.append_integer(r.x);
    out += ',';
    out.append_integer(r.y);
    out += ',';
    Json_Append_String(out, r.name, true);
    out += ']';
  }
  out += "]}";
}

// Appends the control points, for the page to draw over the picture.
void append_control(Text_Sink& out, const Export_Control& control) {
  out += HTML_PAGE_CONTROL;
  out += "{\"source\":";
  Json_Append_String(out, control.source, true);
  out += ",\"points\":[";
  for (std::size_t k = 0; k < control.points.size(); ++k) {
    const Export_Control_Point& p = control.points[k];
    out += k ? ",[" : "[";
    // A number no JSON holds (a fit that sends a point to infinity) is null.
    const auto number = [&out](std::optional<double> v) {
      if (v && std::isfinite(*v)) {
        Json_Append_Number(out, *v);
      } else {
        out += "null";
      }
    };
    for (const double v : {p.x, p.y, p.fitted_x, p.fitted_y}) {
      number(v);
      out += ',';
    }
    out.append_integer(static_cast<std::int64_t>(p.line));
    out += p.off ? ",1," : ",0,";
    number(p.residual);
    out += ',';
    number(p.left_out);
    out += ']';
  }
  out += "]}";
}

// Appends the page's head with its title in the markup, so that the page
// names itself before (and without) its script.
void append_head(Text_Sink& out, std::string_view title) {
  static constexpr std::string_view kTitle = "@PAGE_TITLE@";
  std::string_view head = HTML_PAGE_HEAD;
  for (std::size_t at = head.find(kTitle); at != std::string_view::npos; at = head.find(kTitle)) {
    out += head.substr(0, at);
    Export_Append_Markup(out, title, Markup::html);
    head.remove_prefix(at + kTitle.size());
  }
  out += head;
}

// Appends the map picture as a data: URL with where it lies and its size.
void append_picture(Text_Sink& out, const Export_Picture& picture) {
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
  // Its size, so that the first view fits the picture before the browser has decoded it.
  if (const auto size = Place_Picture_Size(picture.bytes)) {
    out += ",\"width\":";
    out.append_integer(size->width);
    out += ",\"height\":";
    out.append_integer(size->height);
  }
  out += '}';
}

}  // namespace

void Export_Html(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                 Text_Sink& out) {
  out.expect(HTML_PAGE_HEAD.size() + HTML_PAGE_TAIL.size() + marks.count() * 220 +
             (options.background ? options.background->bytes.size() / 3 * 4 + 128 : 0));
  // A name that is not UTF-8 would make the page's markup invalid: the JSON's title keeps it.
  const bool named = !options.map_name.empty() && Utf8_Valid(options.map_name);
  append_head(out, named ? std::string_view(options.map_name) : std::string_view("Marks"));
  // JSON that may stand inside <script>: no '<' can close the element, and
  // no '>' or '&' can be read as markup.
  out += "{\"title\":";
  Json_Append_String(out, options.map_name.empty() ? "Marks" : options.map_name, true);
  out += ",\"source\":";
  Json_Append_String(out, options.source, true);
  const Map_Shared_Marks shared = Map_Find_Shared_Marks(marks);
  out += ",\"together\":";
  append_sharing(out, shared.places);
  out += ",\"sameName\":";
  append_sharing(out, shared.names);
  out += '}';
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    if (i % HTML_MARKS_A_PIECE == 0) out += HTML_PAGE_MARKS;
    out += i % HTML_MARKS_A_PIECE == 0 ? "[[" : ",[";
    out.append_integer(at.X);
    out += ',';
    out.append_integer(at.Y);
    out += ',';
    for (const Mark_Field& field : MARK_FIELDS) {
      if (&field != &MARK_FIELDS[0]) out += ',';
      Json_Append_String(out, Export_Utf8_Field(field.in(m), i, field.name, warnings), true);
    }
    out += ']';
    if (i % HTML_MARKS_A_PIECE == HTML_MARKS_A_PIECE - 1 || i + 1 == marks.count()) out += ']';
  }
  if (options.changes) append_changes(out, *options.changes);
  if (options.control) append_control(out, *options.control);
  if (options.background) append_picture(out, *options.background);
  out += HTML_PAGE_TAIL;
}
