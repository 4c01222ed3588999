#include <charconv>
#include <optional>
#include <string>

#include "import/builder.h"
#include "import/mark_texts.h"
#include "import/xml_import.h"
#include "import/xml_reader.h"
#include "io/utf8.h"

namespace {

// Reads the waypoints of a GPX file as they come.
class Gpx_Reader final : public Xml_Handler {
 public:
  explicit Gpx_Reader(Import_Builder& into) : messages_(into.messages()), into_(into) {}

  void start(std::string_view name,
             const std::vector<std::pair<std::string_view, std::string_view>>& attributes,
             std::size_t line) override;
  void end(std::string_view name, std::string_view text, std::size_t size) override;
  bool going() const override { return !full_; }
  void finish();

 private:
  // The waypoint being read.
  struct Waypoint {
    std::optional<double> lat, lon;
    std::string lat_text, lon_text;
    std::string name, desc, cmt, tel;
    std::size_t line = 0;
    std::size_t depth = 0;  // of the wpt element
  };
  void end_waypoint();

  Import_Messages messages_;
  Import_Builder& into_;
  std::optional<Waypoint> waypoint_;
  std::size_t depth_ = 0;
  bool in_extensions_ = false;
  bool in_metadata_ = false;
  std::size_t other_points_ = 0;  // route and track points
  std::string scratch_;
  bool full_ = false;
  bool is_gpx_ = false;
};

void Gpx_Reader::start(std::string_view name,
                       const std::vector<std::pair<std::string_view, std::string_view>>& attributes,
                       std::size_t line) {
  ++depth_;
  if (depth_ == 1) is_gpx_ = name == "gpx";
  if (name == "rtept" || name == "trkpt") ++other_points_;
  if (name == "extensions" && waypoint_) in_extensions_ = true;
  if (name == "metadata" && depth_ == 2) in_metadata_ = true;
  if (name != "wpt" || waypoint_) return;
  waypoint_ = Waypoint{};
  waypoint_->line = line;
  waypoint_->depth = depth_;
  for (const auto& [key, value] : attributes) {
    if (key == "lat") waypoint_->lat_text = value;
    if (key == "lon") waypoint_->lon_text = value;
  }
}

void Gpx_Reader::end(std::string_view name, std::string_view text, std::size_t) {
  if (waypoint_ && depth_ == waypoint_->depth + 1) {
    if (name == "name") waypoint_->name = text;
    if (name == "desc") waypoint_->desc = text;
    if (name == "cmt") waypoint_->cmt = text;
  }
  if (waypoint_ && in_extensions_ && waypoint_->tel.empty()) {
    const std::string key = Text_Ascii_Lower(name);
    if (key == "phone" || key == "tel" || key == "telephone" || key == "phonenumber") {
      waypoint_->tel = text;
    }
  }
  if (name == "extensions") in_extensions_ = false;
  // The file's name: in its metadata (GPX 1.1), or right under gpx (GPX 1.0).
  if (name == "name" && (depth_ == 2 || (in_metadata_ && depth_ == 3))) into_.name_map(text);
  if (name == "metadata") in_metadata_ = false;
  if (waypoint_ && depth_ == waypoint_->depth) end_waypoint();
  --depth_;
}

void Gpx_Reader::end_waypoint() {
  Waypoint point = std::move(*waypoint_);
  waypoint_.reset();
  const auto at = Import_Read_Point(point.lat_text, point.lon_text, "the waypoint's",
                                    {"lat", "lon"}, point.line, messages_);
  const std::string_view info = point.desc.empty() ? point.cmt : point.desc;
  full_ = !Import_Add_Geo_Mark(into_, at.value_or(Geo_Point{}), {point.name, point.tel, info},
                               point.line, scratch_);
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
                           " left out: only waypoints (wpt) become marks");
  }
  if (into_.count() == 0 && !full_) {
    messages_.sink.add(messages_.where, 1, Severity::error, "GPX",
                       "no waypoint (wpt): there is nothing to import");
  }
}

}  // namespace

void Import_Gpx(std::string_view bytes, Import_Builder& into) {
  Gpx_Reader reader(into);
  if (Xml_Read(bytes, into.messages().where, reader, into.messages().sink)) reader.finish();
}
