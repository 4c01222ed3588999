#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "import/builder.h"
#include "import/mark_texts.h"
#include "import/xml_import.h"
#include "import/xml_mark_reader.h"
#include "import/xml_reader.h"
#include "io/utf8.h"

namespace {

// What a GPX file's elements are to the import.
enum Gpx_Role { gpx, waypoint, route_point, name, desc, cmt, tel, map_name, other_point };

constexpr Xml_Role_Path kGpxPaths[] = {
    {"/gpx", gpx},
    {"wpt", waypoint},
    {"wpt/name", name},
    {"wpt/desc", desc},
    {"wpt/cmt", cmt},
    // A telephone in a waypoint's extensions, of any device's namespace and spelling.
    {"wpt//extensions//phone", tel, true},
    {"wpt//extensions//tel", tel, true},
    {"wpt//extensions//telephone", tel, true},
    {"wpt//extensions//phonenumber", tel, true},
    // The file's name: in its metadata (GPX 1.1), or right under gpx (GPX 1.0).
    {"/gpx/metadata/name", map_name},
    {"/gpx/name", map_name},
    // A route's points, marks with --routes: their texts as a waypoint's.
    {"rtept", route_point},
    {"rtept/name", name},
    {"rtept/desc", desc},
    {"rtept/cmt", cmt},
    {"rtept//extensions//phone", tel, true},
    {"rtept//extensions//tel", tel, true},
    {"rtept//extensions//telephone", tel, true},
    {"rtept//extensions//phonenumber", tel, true},
    {"trkpt", other_point},
};

// Reads the waypoints of a GPX file as they come.
class Gpx_Reader final : public Xml_Mark_Reader {
 public:
  explicit Gpx_Reader(Import_Builder& into) : Xml_Mark_Reader(into, kGpxPaths) {}

  void start(std::string_view element, const Xml_Attributes& attributes,
             const Xml_Where& where) override;
  void end(std::string_view element, std::string_view text, std::size_t size) override;
  void finish();

 private:
  // The waypoint being read; its texts keep their room from one to the next.
  struct Waypoint {
    std::string lat_text, lon_text;
    std::string name, desc, cmt, tel;
    std::vector<std::string> chosen;  // the elements the author chose (text_choice.h)
    std::size_t line = 0;
    std::size_t depth = 0;  // of the wpt element
    bool open = false;
    void clear() {
      for (std::string* text : {&lat_text, &lon_text, &name, &desc, &cmt, &tel}) text->clear();
      chosen.clear();
      open = false;
    }
  };
  void end_waypoint();

  Waypoint waypoint_;
  std::size_t other_points_ = 0;  // route and track points
  bool is_gpx_ = false;
};

void Gpx_Reader::start(std::string_view element, const Xml_Attributes& attributes,
                       const Xml_Where& where) {
  // Only a text, or any element inside a waypoint when the author chose fields, is kept.
  wants_text_ = waypoint_.open && !into_.text_choice().fields().empty();
  for (const int role : paths_.enter(element)) {
    wants_text_ = wants_text_ || role == name || role == desc || role == cmt || role == tel ||
                  role == map_name;
    if (role == gpx) is_gpx_ = true;
    const bool routes = into_.shapes().routes;
    if (role == other_point || (role == route_point && !routes)) ++other_points_;
    if ((role != waypoint && !(role == route_point && routes)) || waypoint_.open) continue;
    waypoint_.clear();
    waypoint_.open = true;
    waypoint_.line = where.line();
    waypoint_.depth = paths_.depth();
    for (const auto& [key, value] : attributes) {
      if (key == "lat") waypoint_.lat_text = value;
      if (key == "lon") waypoint_.lon_text = value;
    }
  }
}

void Gpx_Reader::end(std::string_view element, std::string_view text, std::size_t) {
  // A waypoint's own texts: none from a waypoint wrongly nested inside it.
  Waypoint& point = waypoint_;
  const bool own = point.open && paths_.depth() == point.depth + 1;
  // Any element inside a waypoint (its extensions' too) may be one the author chose.
  const Import_Text_Choice& choice = into_.text_choice();
  if (const auto w =
          point.open && paths_.depth() > point.depth ? choice.wanted(element) : std::nullopt) {
    point.chosen.resize(choice.fields().size());
    if (point.chosen[*w].empty()) point.chosen[*w] = text;
  }
  for (const int role : paths_.roles()) {
    if (role == name && own) point.name = text;
    if (role == desc && own) point.desc = text;
    if (role == cmt && own) point.cmt = text;
    if (role == tel && point.open && point.tel.empty()) point.tel = text;
    if (role == map_name) into_.name_map(text);
    if ((role == waypoint || role == route_point) && point.open && paths_.depth() == point.depth) {
      end_waypoint();
    }
  }
  paths_.leave();
}

void Gpx_Reader::end_waypoint() {
  const Waypoint& point = waypoint_;
  const auto at = Import_Read_Point(point.lat_text, point.lon_text, "the waypoint's",
                                    {"lat", "lon"}, point.line, messages_);
  std::array<std::string_view, 3> given{point.name, point.tel,
                                        point.desc.empty() ? point.cmt : point.desc};
  std::array<std::string, 3> filled;
  const Import_Text_Choice& choice = into_.text_choice();
  for (std::size_t k = 0; k < given.size(); ++k) {
    if (choice.chosen(k)) given[k] = filled[k] = choice.fill(k, point.chosen);
  }
  full_ = !Import_Add_Geo_Mark(into_, at.value_or(Geo_Point{}), {given[0], given[1], given[2]},
                               point.line, scratch_);
  waypoint_.open = false;
}

void Gpx_Reader::finish() {
  if (!is_gpx_) {
    messages_.sink.add(messages_.where, 1, Severity::error, "GPX",
                       "the file's root element is not <gpx>: is it a GPX file?");
    return;
  }
  if (other_points_ > 0) {
    messages_.sink.add(messages_.where, std::nullopt, Severity::note, "route points",
                       Diagnostics_Count(other_points_, "route or track point") +
                           " left out: only waypoints (wpt) become marks, and with --routes a "
                           "route's points (rtept)");
  }
  if (into_.count() == 0 && !full_) {
    messages_.sink.add(messages_.where, 1, Severity::error, "GPX",
                       "no waypoint (wpt): there is nothing to import");
  }
}

}  // namespace

void Import_Gpx(std::string_view bytes, Import_Builder& into) {
  into.call_marks("waypoint", "waypoints");
  Gpx_Reader reader(into);
  if (Xml_Read(bytes, into.messages().where, reader, into.messages().sink)) reader.finish();
}
