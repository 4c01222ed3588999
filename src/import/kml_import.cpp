#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "import/builder.h"
#include "import/mark_texts.h"
#include "import/xml_import.h"
#include "import/xml_reader.h"
#include "io/utf8.h"

namespace {

// Reads the placemarks of a KML file as they come.
class Kml_Reader final : public Xml_Handler {
 public:
  explicit Kml_Reader(Import_Builder& into) : messages_(into.messages()), into_(into) {}

  void start(std::string_view name,
             const std::vector<std::pair<std::string_view, std::string_view>>& attributes,
             std::size_t line) override;
  void end(std::string_view name, std::string_view text, std::size_t size) override;
  bool going() const override { return !full_; }
  void finish();

 private:
  struct Placemark {
    std::string name, description, tel, coordinates;
    std::string field;  // the name of the ExtendedData field being read
    bool point = false;
    std::size_t line = 0;
    std::size_t depth = 0;
  };
  void end_placemark();

  Import_Messages messages_;
  Import_Builder& into_;
  std::optional<Placemark> placemark_;
  std::size_t depth_ = 0;
  std::size_t document_depth_ = 0;  // of the first Document, once it is open
  std::size_t skipped_ = 0, first_skipped_ = 0;
  std::string scratch_;
  bool full_ = false, is_kml_ = false;
};

void Kml_Reader::start(std::string_view name,
                       const std::vector<std::pair<std::string_view, std::string_view>>& attributes,
                       std::size_t line) {
  ++depth_;
  if (depth_ == 1) is_kml_ = name == "kml";
  if (name == "Document" && document_depth_ == 0) document_depth_ = depth_;
  if (name == "Placemark" && !placemark_) {
    placemark_ = Placemark{};
    placemark_->line = line;
    placemark_->depth = depth_;
  }
  if (!placemark_) return;
  if (name == "Point") placemark_->point = true;
  if (name == "Data" || name == "SimpleData") {
    for (const auto& [key, value] : attributes) {
      if (key == "name") placemark_->field = Text_Ascii_Lower(value);
    }
  }
}

void Kml_Reader::end(std::string_view name, std::string_view text, std::size_t) {
  if (placemark_) {
    Placemark& p = *placemark_;
    if (depth_ == p.depth + 1 && name == "name") p.name = text;
    if (depth_ == p.depth + 1 && name == "description") p.description = text;
    if (name == "coordinates" && p.point && p.coordinates.empty()) p.coordinates = text;
    const bool tel_field = p.field == "tel" || p.field == "phone" || p.field == "telephone";
    if (tel_field && p.tel.empty() && (name == "value" || name == "SimpleData")) p.tel = text;
    if (name == "Data" || name == "SimpleData") p.field.clear();
    if (depth_ == p.depth) end_placemark();
  } else if (name == "name" && document_depth_ != 0 && depth_ == document_depth_ + 1) {
    into_.name_map(text);  // the first Document's own name
  }
  --depth_;
}

void Kml_Reader::end_placemark() {
  Placemark p = std::move(*placemark_);
  placemark_.reset();
  if (!p.point) {
    if (skipped_++ == 0) first_skipped_ = p.line;
    return;
  }
  // "lon,lat[,alt]", with white space around it, line breaks included.
  const auto trimmed = [](std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  };
  // Of several tuples the first is the Point's place, as viewers take it: the
  // latitude ends at a comma or at the blank before the next tuple.
  const std::string_view coordinates = trimmed(p.coordinates);
  const std::size_t comma = coordinates.find(',');
  const std::string_view lon = trimmed(coordinates.substr(0, comma));
  std::string_view lat;
  if (comma != std::string_view::npos) {
    lat = trimmed(coordinates.substr(comma + 1));
    lat = lat.substr(0, lat.find_first_of(", \t\r\n"));
  }
  const auto at =
      Import_Read_Point(lat, lon, "the Point's", {"latitude", "longitude"}, p.line, messages_);
  const std::string info = Import_Without_Markup(p.description);
  full_ = !Import_Add_Geo_Mark(into_, at.value_or(Geo_Point{}),
                               {Text_Trimmed(p.name), Text_Trimmed(p.tel), info}, p.line, scratch_);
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
                           " without a Point skipped (lines, shapes): only points become marks");
  }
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
  const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  if (error != std::errc() || end != digits.data() + digits.size() || code == 0 ||
      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  std::string character;
  Utf8_Append(character, code);
  return character;
}

}  // namespace

std::string Import_Without_Markup(std::string_view html) {
  std::string out;
  bool blank = false;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (space) {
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
      const std::size_t end = html.find(';', at);
      const auto character = end == std::string_view::npos || end - at > 10
                                 ? std::nullopt
                                 : reference(html.substr(at + 1, end - at - 1));
      put(character ? std::string_view(*character) : "&");
      at = character ? end + 1 : at + 1;
    } else {
      put(html.substr(at, 1));
      ++at;
    }
  }
  return out;
}

void Import_Kml(std::string_view bytes, Import_Builder& into) {
  Kml_Reader reader(into);
  if (Xml_Read(bytes, into.messages().where, reader, into.messages().sink)) reader.finish();
}
