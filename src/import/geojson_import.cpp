#include "import/geojson_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "import/builder.h"
#include "import/field_names.h"
#include "import/json_events.h"
#include "import/mark_texts.h"
#include "import/placing.h"
#include "io/console.h"
#include "io/utf8.h"

namespace {

constexpr std::size_t kDeepest = 64;  // GeoJSON needs five levels; more is no map

// What the JSON parser's report of a fault means, in this program's words,
// told by the phrase the report holds: the first that matches.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kJsonFaults{{
    {"end of input", "the file ends inside the document: is it cut short?"},
    {"UTF-8", "a text is not UTF-8: save the file as UTF-8"},
    {"control character",
     "a text holds a line break, a tab or another control character, which JSON writes as \\n, "
     "\\t or \\u0000"},
    {"\\u", "a \\u escape is no character: it takes four hexadecimal digits"},
    {"invalid literal",
     "a word that is no JSON value (true, false, null, a number or a quoted text)"},
    {"invalid number", "a number as JSON does not write it (such as 1.5 or -0.25e3)"},
    {"expected", "something stands where JSON has no place for it (a comma, a colon, a bracket)"},
}};

std::string json_fault(std::string_view report) {
  for (const auto& [phrase, words] : kJsonFaults) {
    if (report.find(phrase) != std::string_view::npos) return std::string(words);
  }
  return "it cannot be read as JSON";
}

// What the parser is inside of, and what it means for a mark.
enum class Role { other, feature, features, geometry, coordinates, position, properties };

// A feature (or the whole file) while it is read.
struct Draft {
  std::size_t line = 0;
  std::string type, geometry_type;
  std::vector<double> coordinates;
  bool nested = false;              // coordinates hold arrays: no Point
  bool not_numbers = false;         // coordinates hold strings, null, true or false
  Import_Field_Texts texts;         // from the properties
  std::vector<std::string> chosen;  // the fields the author chose (text_choice.h)
  // A line's vertices (level 1 in its coordinates) and a shape's outer ring
  // (level 2, ring 0), kept only when --routes or --centres may take them.
  struct Vertex {
    std::size_t level, ring;
    Geo_Point at;
  };
  std::vector<Vertex> vertices;
  std::vector<double> position;  // the numbers of the position being read
  std::size_t rings = 0;         // arrays closed at level 1

  // A draft for a feature at line, the room of its texts kept.
  void clear(std::size_t at) {
    line = at;
    type.clear();
    geometry_type.clear();
    coordinates.clear();
    nested = not_numbers = false;
    texts.clear();
    chosen.clear();
    vertices.clear();
    position.clear();
    rings = 0;
  }
};

struct Frame {
  Role role;
  bool array;
  std::string key;        // the key last read, in an object
  std::size_t draft;      // the feature this stands in, index into drafts (SIZE_MAX: none)
  std::size_t level = 0;  // of a position's array, inside the coordinates
};

class Geojson_Reader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Geojson_Reader(std::string_view bytes, Import_Builder& into)
      : bytes_(bytes), furthest_(bytes.data()), messages_(into.messages()), into_(into) {}

  const char** furthest() { return &furthest_; }
  void finish();

  bool null() override { return no_number(); }
  bool boolean(bool) override { return no_number(); }
  bool number_integer(number_integer_t value) override {
    return scalar(std::to_string(value), static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar(std::to_string(value), static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t& text) override {
    // A number nearer 0 than a double holds reads as 0: no place means that.
    if (value == 0 && !frames_.empty() && frames_.back().role == Role::coordinates &&
        text.find_first_of("123456789") < text.find_first_of("eE")) {
      error(line_now(), "the number " + Console_Quote(text) +
                            " is too small for a number to hold: write 0, or decimal degrees");
      return false;
    }
    return scalar(text, value);
  }
  bool string(string_t& value) override { return scalar(value, std::nullopt); }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& value) override {
    frames_.back().key = value;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override;

 private:
  std::size_t line_now();
  std::string near(std::size_t position) const;
  Role role_of_child(bool array) const;
  bool open(bool array);
  bool close();
  bool scalar(const std::string& text, std::optional<double> number);
  bool no_number();
  void end_feature(Draft& draft, bool top);
  void error(std::size_t line, std::string text) {
    messages_.sink.add(messages_.where, line, Severity::error, "GeoJSON", std::move(text));
    failed_ = true;
  }

  std::string_view bytes_;
  const char* furthest_;
  Import_Messages messages_;
  std::vector<Frame> frames_;
  std::vector<Draft> drafts_;
  std::size_t open_drafts_ = 0;                 // the features open, the first of drafts_
  std::size_t counted_ = 0, line_ = 1;          // newlines counted up to counted_
  std::map<std::string, std::size_t> skipped_;  // features without a Point, by geometry
  std::size_t first_skipped_ = 0;
  Import_Builder& into_;
  std::string scratch_;
  bool failed_ = false;
  bool full_ = false;
};

std::size_t Geojson_Reader::line_now() {
  const auto upto = static_cast<std::size_t>(furthest_ - bytes_.data());
  // Line ends are found with memchr: most bytes of a GeoJSON file stand on few lines.
  for (std::size_t at = bytes_.find('\n', counted_); at < upto; at = bytes_.find('\n', at + 1)) {
    ++line_;
  }
  counted_ = std::max(counted_, upto);
  return line_;
}

// The last bytes of its line before where the parser stopped, from the file itself.
std::string Geojson_Reader::near(std::size_t position) const {
  const std::string_view line = bytes_.substr(0, std::min(position, bytes_.size()));
  std::string_view before = line.substr(line.rfind('\n') + 1);  // npos + 1 is 0
  if (before.size() > 20) before.remove_prefix(before.size() - 20);
  before = Text_Trimmed(before);
  return before.empty() ? "" : " (after " + Console_Quote(before) + ")";
}

Role Geojson_Reader::role_of_child(bool array) const {
  if (frames_.empty()) return array ? Role::other : Role::feature;
  const Frame& parent = frames_.back();
  const std::string& key = parent.key;
  switch (parent.role) {
    case Role::features:
      return array ? Role::other : Role::feature;
    case Role::feature:
      if (key == "geometry" && !array) return Role::geometry;
      if (key == "properties" && !array) return Role::properties;
      if (key == "coordinates" && array) return Role::coordinates;
      if (key == "features" && array && frames_.size() == 1) return Role::features;
      return Role::other;
    case Role::geometry:
      return key == "coordinates" && array ? Role::coordinates : Role::other;
    case Role::coordinates:
    case Role::position:
      return array ? Role::position : Role::other;
    default:
      return Role::other;
  }
}

bool Geojson_Reader::open(bool array) {
  if (frames_.size() == kDeepest) {
    error(line_now(), "nested deeper than " + std::to_string(kDeepest) +
                          " levels, which no map needs: is this GeoJSON?");
    return false;
  }
  const Role role = role_of_child(array);
  std::size_t draft = frames_.empty() ? SIZE_MAX : frames_.back().draft;
  if (role == Role::feature) {
    // Drafts past the open ones keep their room for the next features.
    if (open_drafts_ == drafts_.size()) drafts_.emplace_back();
    drafts_[open_drafts_].clear(line_now());
    draft = open_drafts_++;
  }
  if (!frames_.empty() && frames_.back().role == Role::coordinates && draft != SIZE_MAX) {
    drafts_[draft].nested = true;
  }
  const std::size_t level =
      role == Role::position
          ? (frames_.back().role == Role::position ? frames_.back().level : 0) + 1
          : 0;
  frames_.push_back({role, array, {}, draft, level});
  return true;
}

bool Geojson_Reader::close() {
  // The frame's key is no longer needed: only its role, draft and level.
  const Frame& top = frames_.back();
  const struct {
    Role role;
    std::size_t draft, level;
  } frame{top.role, top.draft, top.level};
  frames_.pop_back();
  if (frame.role == Role::position && frame.draft != SIZE_MAX) {
    Draft& draft = drafts_[frame.draft];
    const Import_Builder::Shapes shapes = into_.shapes();
    const bool kept = (shapes.routes || shapes.centres) && frame.level <= 2 &&
                      (frame.level == 1 || draft.rings == 0);
    if (kept && draft.position.size() >= 2) {
      // RFC 7946 puts longitude first.
      draft.vertices.push_back({frame.level, draft.rings, {draft.position[1], draft.position[0]}});
    }
    draft.position.clear();
    if (frame.level == 1) ++draft.rings;
  }
  if (frame.role == Role::feature) {
    end_feature(drafts_[open_drafts_ - 1], frames_.empty());
    --open_drafts_;
  }
  return !full_;
}

bool Geojson_Reader::scalar(const std::string& text, std::optional<double> number) {
  if (frames_.empty() || frames_.back().draft == SIZE_MAX) return true;
  const Frame& frame = frames_.back();
  Draft& draft = drafts_[frame.draft];
  switch (frame.role) {
    case Role::feature:
      if (frame.key == "type" && !number) draft.type = text;
      // A collection's name, which GIS programs write beside its features.
      if (frame.key == "name" && !number && frames_.size() == 1) into_.name_map(text);
      break;
    case Role::geometry:
      if (frame.key == "type" && !number) draft.geometry_type = text;
      break;
    case Role::coordinates:
      if (number) draft.coordinates.push_back(*number);
      draft.not_numbers |= !number;
      break;
    case Role::position:
      if (number) draft.position.push_back(*number);
      break;
    case Role::properties:
      if (const auto w = into_.text_choice().wanted(frame.key)) {
        draft.chosen.resize(into_.text_choice().fields().size());
        draft.chosen[*w] = text;
      }
      draft.texts.offer(frame.key, text);
      break;
    default:
      break;
  }
  return true;
}

// A null, true or false: nothing a mark keeps, and no coordinate.
bool Geojson_Reader::no_number() {
  if (!frames_.empty() && frames_.back().role == Role::coordinates &&
      frames_.back().draft != SIZE_MAX) {
    drafts_[frames_.back().draft].not_numbers = true;
  }
  return true;
}

void Geojson_Reader::end_feature(Draft& draft, bool top) {
  const bool point =
      draft.type == "Point" || (draft.type == "Feature" && draft.geometry_type == "Point");
  if (draft.type == "FeatureCollection" && top) return;
  if (draft.type != "Feature" && draft.type != "Point") {
    if (top) error(draft.line, "the file is no GeoJSON Feature, FeatureCollection or Point");
    return;
  }
  // A Point without its place is a mark lost: said as an error, as a waypoint's would be.
  if (point && (draft.nested || draft.not_numbers || draft.coordinates.size() < 2)) {
    error(draft.line,
          "the Point's coordinates are no [longitude, latitude] in decimal degrees, such as "
          "[11.57549, 48.13743]");
    return;
  }
  // A line's vertices (level 1) with --routes, its centre or a shape's (its
  // outer ring, level 2) with --centres.
  const Import_Builder::Shapes shapes = into_.shapes();
  const bool line = draft.geometry_type == "LineString", shape = draft.geometry_type == "Polygon";
  const bool vertices = line && shapes.routes;
  const bool centre = (line || shape) && shapes.centres && !vertices;
  std::vector<Geo_Point> points;
  for (const Draft::Vertex& v : draft.vertices) {
    if (v.level == (line ? 1U : 2U) && (line || v.ring == 0)) points.push_back(v.at);
  }
  if (shape && points.size() > 1 && points.front().lat == points.back().lat &&
      points.front().lon == points.back().lon) {
    points.pop_back();  // a ring ends where it began
  }
  if (!point && (!(vertices || centre) || points.empty())) {
    const std::string what = draft.geometry_type.empty() ? "no geometry" : draft.geometry_type;
    if (skipped_.empty()) first_skipped_ = draft.line;
    ++skipped_[what];
    return;
  }
  const Import_Text_Choice& choice = into_.text_choice();
  std::array<std::string_view, 3> given;
  std::array<std::string, 3> filled;
  for (std::size_t k = 0; k < given.size(); ++k) {
    given[k] = choice.chosen(k) ? filled[k] = choice.fill(k, draft.chosen) : draft.texts.text(k);
  }
  const auto add = [&](Geo_Point at, std::string_view name) {
    full_ =
        full_ || !Import_Add_Geo_Mark(into_, at, {name, given[1], given[2]}, draft.line, scratch_);
  };
  // RFC 7946 puts longitude first.
  if (point) return add({draft.coordinates[1], draft.coordinates[0]}, given[0]);
  if (centre) return add(Import_Centre(points, shape), given[0]);
  for (std::size_t k = 0; k < points.size() && !full_; ++k) {
    add(points[k],
        given[0].empty() ? std::string() : std::string(given[0]) + " " + std::to_string(k + 1));
  }
}

bool Geojson_Reader::parse_error(std::size_t position, const std::string&,
                                 const nlohmann::detail::exception& error_at) {
  furthest_ = bytes_.data() + std::min(position, bytes_.size());
  if (error_at.id == 406) {  // out_of_range.406: a number beyond a double
    error(line_now(),
          "a number is larger than any number can hold, and no place on Earth: write "
          "decimal degrees, such as [11.57549, 48.13743]");
    return false;
  }
  error(line_now(), "not valid JSON: " + json_fault(error_at.what()) + near(position));
  return false;
}

void Geojson_Reader::finish() {
  if (failed_ || full_) return;
  if (!skipped_.empty()) {
    std::size_t count = 0;
    std::string kinds;
    for (const auto& [kind, n] : skipped_) {
      count += n;
      kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
    }
    messages_.sink.add(messages_.where, first_skipped_, Severity::note, "features skipped",
                       Diagnostics_Count(count, "feature") + " without a Point skipped (" + kinds +
                           "): only points become marks");
  }
  if (into_.count() == 0) error(1, "no Point feature: there is nothing to import");
}

}  // namespace

void Import_Geojson(std::string_view bytes, Import_Builder& into) {
  into.call_marks("feature", "features");
  Geojson_Reader reader(bytes, into);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  Json_Read_Events(bytes, reader, reader.furthest());
  reader.finish();
}
