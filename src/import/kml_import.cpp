/*
 * Turns the events of an XML reader into marks, one Placemark at a time, from a KML text or from
 * the one inside a KMZ archive. start() notes in placemark_ the first geometry and the field
 * names; end() gathers the texts there and, as the Placemark closes, calls end_placemark(), which
 * adds a mark for a Point, for a centre or for each vertex of a line. finish() comes last, and
 * only after a reading that succeeded, since it judges the file by what was met on the way.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/builder.h"
#include "import/field_names.h"
#include "import/mark_texts.h"
#include "import/placing.h"
#include "import/xml_import.h"
#include "import/xml_mark_reader.h"
#include "import/xml_reader.h"
#include "import/zip_entries.h"
#include "io/console.h"
#include "io/utf8.h"

namespace {

// What a KML file's elements are to the import.
enum Kml_Role {
  kml,
  document,
  document_name,
  placemark,
  name,
  description,
  point,
  line_string,
  polygon,
  inner_boundary,
  coordinates,
  field,
  field_value
};

constexpr Xml_Role_Path kKmlPaths[] = {
    {"/kml", kml},
    {"Document", document},
    {"Document/name", document_name},
    {"Placemark", placemark},
    {"Placemark/name", name},
    {"Placemark/description", description},
    {"Placemark//Point", point},
    {"Placemark//LineString", line_string},
    {"Placemark//Polygon", polygon},
    {"Placemark//innerBoundaryIs", inner_boundary},
    {"Placemark//coordinates", coordinates},
    // ExtendedData: <Data name="tel"><value>...</value></Data>, or <SimpleData name="tel">...;
    // a value before its field, whose end forgets the field's name.
    {"Placemark//Data/value", field_value},
    {"Placemark//SimpleData", field_value},
    {"Placemark//Data", field},
    {"Placemark//SimpleData", field},
};

// Reads the placemarks of a KML file as they come.
class Kml_Reader final : public Xml_Mark_Reader {
 public:
  explicit Kml_Reader(Import_Builder& into) : Xml_Mark_Reader(into, kKmlPaths) {}

  void start(std::string_view element, const Xml_Attributes& attributes,
             const Xml_Where& where) override;
  void end(std::string_view element, std::string_view text, std::size_t size) override;
  void finish();

 private:
  // The placemark being read; its texts keep their room from one to the next.
  struct Placemark {
    std::string name, description, coordinates;
    std::string field;  // the name of the ExtendedData field being read
    // The ExtendedData fields' texts; the elements name and description come first.
    Import_Field_Texts fields;
    std::vector<std::string> chosen;  // the fields the author chose (text_choice.h)
    // At most one of point, line and shape is set: start() lets the first geometry of the
    // placemark decide.
    bool point = false;
    // A line or a shape, which --routes and --centres take; of a shape only its outer ring.
    bool line = false, shape = false;
    // Zero while no inner ring is open; otherwise the depth at which the outermost one began.
    std::size_t inner_depth = 0;  // of an innerBoundaryIs being read
    std::size_t line_number = 0;
    std::size_t depth = 0;
    bool open = false;
    // Leaves open, line_number and depth alone: start() sets all three right after calling this.
    void clear() {
      for (std::string* text : {&name, &description, &coordinates, &field}) text->clear();
      fields.clear();
      chosen.clear();
      point = line = shape = false;
      inner_depth = 0;
    }
  };
  void end_placemark();

  Placemark placemark_;
  // Zero means none yet. It is never reset, so a later Document cannot name the map.
  std::size_t document_depth_ = 0;  // of the first Document, once it is open
  std::size_t skipped_ = 0, first_skipped_ = 0;
  bool is_kml_ = false;
};

// Enters the element on paths_, which end() leaves again, so the depths taken here can be compared
// with those seen there.
void Kml_Reader::start(std::string_view element, const Xml_Attributes& attributes,
                       const Xml_Where& where) {
  wants_text_ = false;
  for (const int role : paths_.enter(element)) {
    wants_text_ = wants_text_ || role == document_name || role == name || role == description ||
                  role == coordinates || role == field_value;
    if (role == kml) is_kml_ = true;
    if (role == document && document_depth_ == 0) document_depth_ = paths_.depth();
    Placemark& p = placemark_;
    // A Placemark inside an open one starts nothing, or it would wipe the texts gathered so far.
    if (role == placemark && !p.open) {
      p.clear();
      p.open = true;
      p.line_number = where.line();
      p.depth = paths_.depth();
    }
    if (!p.open) continue;
    // Taken before the flags change, so a later geometry adds nothing: a LineString followed by a
    // Point stays a line.
    const bool first = !p.point && !p.line && !p.shape;
    if (role == point && first) p.point = true;
    if (role == line_string && first) p.line = true;
    if (role == polygon && first) p.shape = true;
    if (role == inner_boundary && p.inner_depth == 0) p.inner_depth = paths_.depth();
    if (role == field) {
      for (const auto& [key, value] : attributes) {
        if (key == "name") p.field = value;
      }
    }
  }
}

// An element's text is complete only here, so texts are stored at the end of their elements.
// Depths are compared while the ending element still counts: with a Placemark at depth 3, its own
// name ends at depth 4, and a name deeper down is passed over.
void Kml_Reader::end(std::string_view, std::string_view text, std::size_t) {
  const std::size_t depth = paths_.depth();
  for (const int role : paths_.roles()) {
    if (!placemark_.open) {
      // The first Document's own name, not a placemark's or a folder's.
      if (role == document_name && document_depth_ != 0 && depth == document_depth_ + 1) {
        into_.name_map(text);
      }
      continue;
    }
    Placemark& p = placemark_;
    if (role == name && depth == p.depth + 1) p.name = text;
    if (role == description && depth == p.depth + 1) p.description = text;
    // The first text that is not empty wins, and only outside inner rings, so a polygon with holes
    // keeps its outer ring.
    if (role == coordinates && p.coordinates.empty() && p.inner_depth == 0 &&
        (p.point || p.line || p.shape)) {
      p.coordinates = text;
    }
    if (role == inner_boundary && depth == p.inner_depth) p.inner_depth = 0;
    const Import_Text_Choice& choice = into_.text_choice();
    // Among fields that match the same choice the last one wins, as each overwrites the slot.
    if (const auto w = role == field_value ? choice.wanted(p.field) : std::nullopt) {
      p.chosen.resize(choice.fields().size());
      p.chosen[*w] = text;
    }
    // The field's name must still be there when its value is offered; a SimpleData is value and
    // field at once, so both steps run at the same end.
    if (role == field_value) p.fields.offer(p.field, text);
    if (role == field) p.field.clear();
    if (role == placemark && depth == p.depth) end_placemark();
  }
  // Must stay last: the tests above need the depth and the roles of the element that is ending.
  paths_.leave();
}

namespace {

// The longitude and latitude of one tuple.
std::pair<std::string_view, std::string_view> lon_lat(std::string_view tuple) {
  // For "13.4, 52.5,34" the comma is at 4, so lon is "13.4"; the rest, trimmed to "52.5,34", is
  // cut at its comma to lat "52.5". Without a comma lat stays empty and lon is the whole tuple.
  const std::size_t comma = tuple.find(',');
  const std::string_view lon = Text_White_Trimmed(tuple.substr(0, comma));
  std::string_view lat;
  if (comma != std::string_view::npos) {
    lat = Text_White_Trimmed(tuple.substr(comma + 1));
    std::size_t end = 0;
    while (end < lat.size() && lat[end] != ',' && !Text_White(lat[end])) ++end;
    lat = lat.substr(0, end);
  }
  return {lon, lat};
}

}  // namespace

// Decides what the placemark yields, settles its three texts, then adds its marks.
void Kml_Reader::end_placemark() {
  Placemark& p = placemark_;
  p.open = false;
  const Import_Builder::Shapes shapes = into_.shapes();
  // With both options on, a line gives its vertices and not its centre; a shape can only give a
  // centre.
  const bool vertices = p.line && shapes.routes;
  const bool centre = (p.line || p.shape) && shapes.centres && !vertices;
  if (!p.point && !vertices && !centre) {
    if (skipped_++ == 0) first_skipped_ = p.line_number;
    return;
  }
  // The elements name and description are fields an author may choose too.
  const Import_Text_Choice& choice = into_.text_choice();
  // Sized here too, as no chosen field may have been met; the indexing below relies on it.
  p.chosen.resize(choice.fields().size());
  for (const auto& [element, value] :
       {std::pair<std::string_view, std::string_view>{"name", p.name},
        {"description", p.description}}) {
    // The elements fill only a slot that the ExtendedData fields left empty.
    if (const auto w = choice.wanted(element); w && p.chosen[*w].empty()) {
      p.chosen[*w] = value;
    }
  }
  const std::string_view name = Text_Trimmed(p.name);
  // Slots 0, 1 and 2 are Name, Tel and Info. The placemark's own elements go first, and a field
  // stands in where they are blank.
  std::array<std::string_view, 3> given{
      name.empty() ? Text_Trimmed(p.fields.text(0)) : name, Text_Trimmed(p.fields.text(1)),
      Text_Trimmed(p.description).empty() ? std::string_view(p.fields.text(2)) : p.description};
  // Owns the texts that given only views, so it has to live as long as given does.
  std::array<std::string, 3> filled;
  for (std::size_t k = 0; k < given.size(); ++k) {
    if (choice.chosen(k)) given[k] = filled[k] = choice.fill(k, p.chosen);
  }
  // A description is HTML; nearly every one is a plain text that stays as it is.
  const bool plain = Import_Plain_Text(given[2]);
  const std::string stripped = plain ? std::string() : Import_Without_Markup(given[2]);
  const std::string_view info = plain ? given[2] : stripped;
  // Once a mark is refused, full_ stays true and no further one is tried.
  const auto add = [&](Geo_Point at, std::string_view mark_name) {
    full_ = full_ ||
            !Import_Add_Geo_Mark(into_, at, {Text_Trimmed(mark_name), Text_Trimmed(given[1]), info},
                                 p.line_number, scratch_);
  };
  if (p.point) {
    // Of several tuples the first is the Point's place, as viewers take it: the
    // latitude ends at a comma or at the blank before the next tuple.
    const auto [lon, lat] = lon_lat(Text_White_Trimmed(p.coordinates));
    const auto at = Import_Read_Point(lat, lon, "the Point's", {"latitude", "longitude"},
                                      p.line_number, messages_);
    // An unreadable place still passes on a mark, at a default Geo_Point; an unreadable vertex
    // further down ends the placemark without any.
    return add(at.value_or(Geo_Point{}), given[0]);
  }
  // A line's or a shape's tuples stand apart by white space.
  std::vector<Geo_Point> points;
  std::string_view rest = Text_White_Trimmed(p.coordinates);
  while (!rest.empty()) {
    // For "1,2 3,4" end is 3: the tuple is "1,2", and "3,4" is left for the next round.
    const auto end =
        static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), Text_White) - rest.begin());
    const auto [lon, lat] = lon_lat(rest.substr(0, end));
    const auto at = Import_Read_Point(lat, lon, "a vertex's", {"latitude", "longitude"},
                                      p.line_number, messages_);
    // Points are gathered before any is added, so one bad vertex leaves no half of a line behind.
    if (!at) return;
    points.push_back(*at);
    rest = Text_White_Trimmed(rest.substr(end));
  }
  // A ring ends where it began.
  if (p.shape && points.size() > 1 && points.front().lat == points.back().lat &&
      points.front().lon == points.back().lon) {
    // A ring A B C A becomes A B C; a lone point is kept.
    points.pop_back();
  }
  // Import_Centre() is thus called with at least one point.
  if (points.empty()) return;
  if (centre) return add(Import_Centre(points, p.shape), given[0]);
  // Vertices count from 1: a line named "Loop" gives "Loop 1", "Loop 2"; without a name they stay
  // nameless.
  for (std::size_t k = 0; k < points.size() && !full_; ++k) {
    add(points[k],
        given[0].empty() ? std::string() : std::string(given[0]) + " " + std::to_string(k + 1));
  }
}

void Kml_Reader::finish() {
  if (!is_kml_) {
    messages_.sink.add(messages_.where, 1, Severity::error, "KML",
                       "the file's root element is not <kml>: is it a KML file?");
    return;
  }
  if (skipped_ > 0) {
    messages_.sink.add(messages_.where, first_skipped_, Severity::note, "placemarks skipped",
                       Diagnostics_Count(skipped_, "placemark") +
                           " without a Point skipped (lines, shapes): only points become marks, "
                           "and with --routes a line's vertices, with --centres a line's or a "
                           "shape's centre");
  }
  // When full_ is set a mark was found but refused, so saying there was none would mislead.
  if (into_.count() == 0 && !full_) {
    messages_.sink.add(messages_.where, 1, Severity::error, "KML",
                       "no Placemark with a Point: there is nothing to import");
  }
}

// The character a reference such as "amp" or "#233" stands for, in UTF-8.
std::optional<std::string> reference(std::string_view name) {
  static const std::map<std::string_view, std::string_view> kNamed{
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  if (const auto it = kNamed.find(name); it != kNamed.end()) return std::string(it->second);
  if (!name.starts_with('#')) return std::nullopt;
  // "#xE9" is read in base 16 and "#233" in base 10, both giving 233.
  const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  // Refuses missing digits, overflow, leftovers as in "#12a", zero, surrogates and codes past the
  // end of Unicode; the caller then keeps the ampersand as text.
  if (error != std::errc() || end != digits.data() + digits.size() || code == 0 ||
      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  std::string character;
  Utf8_Append(character, code);
  return character;
}

}  // namespace

// True when Import_Without_Markup() would have nothing to change, which spares building a string.
// The two belong together: whatever that one comes to alter, this one must refuse. "a  b" fails at
// its second blank; an empty text passes.
bool Import_Plain_Text(std::string_view html) {
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<' || c == '&' || c == '\t' || c == '\r' || c == '\n') return false;
    if (c == ' ' && (i == 0 || i + 1 == html.size() || html[i - 1] == ' ')) return false;
  }
  return true;
}

// Drops tags, resolves references and makes each run of white space one blank. "<b>Tel</b>&amp;
// more" becomes "Tel & more": the closing tag counts as a blank, so words on either side of a tag
// do not run together.
std::string Import_Without_Markup(std::string_view html) {
  std::string out;
  bool blank = false;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      if (Text_White(c)) {
        // A blank is only remembered, and written before the next visible character; so none opens
        // or ends the result.
        blank = !out.empty();
      } else {
        if (blank) out += ' ';
        blank = false;
        out += c;
      }
    }
  };
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] == '<') {
      const std::size_t end = html.find('>', at);
      if (end == std::string_view::npos) break;  // a tag cut off: nothing after it is text
      put(" ");
      at = end + 1;
    } else if (html[at] == '&') {
      // A semicolon more than 10 bytes on does not belong to this ampersand; "&#x10FFFF;" still
      // fits, with 9.
      const std::size_t end = html.find(';', at);
      const auto character = end == std::string_view::npos || end - at > 10
                                 ? std::nullopt
                                 : reference(html.substr(at + 1, end - at - 1));
      put(character ? std::string_view(*character) : "&");
      // An unknown reference yields just its "&", and reading goes on right behind it, so "&foo;"
      // stays whole. A resolved one is skipped entirely, so the "<" from "&lt;" is never taken for
      // a tag.
      at = character ? end + 1 : at + 1;
    } else {
      put(html.substr(at, 1));
      ++at;
    }
  }
  return out;
}

void Import_Kml(std::string_view bytes, Import_Builder& into) {
  into.call_marks("placemark", "placemarks");
  Kml_Reader reader(into);
  if (Xml_Read(bytes, into.messages().where, reader, into.messages().sink)) reader.finish();
}

void Import_Kmz(std::string_view bytes, Import_Builder& into) {
  Diagnostics& messages = into.messages().sink;
  const std::string_view where = into.messages().where;
  Zip_Entries zip;
  std::string why;
  if (!zip.open(bytes, why)) {
    messages.add(where, std::nullopt, Severity::error, "KMZ", why);
    return;
  }
  // The map is doc.kml by the format's rule; archives packed by hand may name it otherwise.
  const auto& names = zip.names();
  // The exact name wins wherever it stands in the archive; failing that, the first name ending in
  // .kml, in any case, is taken.
  auto kml = std::find(names.begin(), names.end(), "doc.kml");
  if (kml == names.end()) {
    kml = std::find_if(names.begin(), names.end(), [](const std::string& name) {
      return Text_Ascii_Lower(name).ends_with(".kml");
    });
  }
  if (kml == names.end()) {
    messages.add(where, std::nullopt, Severity::error, "KMZ",
                 "the archive holds no .kml file: a KMZ holds its map as doc.kml");
    return;
  }
  messages.add(where, std::nullopt, Severity::note, "KMZ",
               "reading " + Console_Quote(*kml) + ", the map inside; lines are its lines");
  into.call_marks("placemark", "placemarks");
  Kml_Reader reader(into);
  Xml_Reader xml(where, reader, messages);
  if (zip.read_xml(*kml, xml, why)) {
    reader.finish();
  } else if (!why.empty()) {
    // A reading that fails with why empty adds nothing here; xml holds messages itself.
    messages.add(where, std::nullopt, Severity::error, "KMZ", why);
  }
}
