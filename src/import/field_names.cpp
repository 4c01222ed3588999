#include "import/field_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "io/utf8.h"

namespace {

// As spreadsheets, GIS exports (OpenStreetMap's contact:phone among them),
// GPS units and web maps name them, in English, German, French, Spanish
// and Italian.
constexpr std::array<std::string_view, 1> kX{"x"};
constexpr std::array<std::string_view, 1> kY{"y"};
constexpr std::array<std::string_view, 6> kName{"name",        "title", "titel",
                                                "bezeichnung", "nom",   "nombre"};
constexpr std::array<std::string_view, 11> kTel{"tel",
                                                "phone",
                                                "telephone",
                                                "telefon",
                                                "t\xC3\xA9l\xC3\xA9phone",
                                                "tel\xC3\xA9"
                                                "fono",
                                                "telefono",
                                                "contact:phone",
                                                "phone_number",
                                                "phonenumber",
                                                "mobile"};
constexpr std::array<std::string_view, 8> kInfo{"info", "description", "desc",         "notes",
                                                "note", "comment",     "beschreibung", "cmt"};
// ("Breite" and "Länge" alone are as often a width and a length.)
constexpr std::array<std::string_view, 5> kLat{"lat", "latitude", "breitengrad", "latitud",
                                               "latitudine"};
constexpr std::array<std::string_view, 7> kLon{
    "lon", "lng", "long", "longitude", "l\xC3\xA4ngengrad", "longitud", "longitudine"};

constexpr std::array kFields{
    Import_Field_Names{Import_Field::x, "X", kX},
    Import_Field_Names{Import_Field::y, "Y", kY},
    Import_Field_Names{Import_Field::name, "Name", kName},
    Import_Field_Names{Import_Field::tel, "Tel", kTel},
    Import_Field_Names{Import_Field::info, "Info", kInfo},
    Import_Field_Names{Import_Field::lat, "Lat", kLat},
    Import_Field_Names{Import_Field::lon, "Lon", kLon},
};

}  // namespace

std::span<const Import_Field_Names> Import_Fields() {
  return kFields;
}

std::optional<Import_Field_Match> Import_Field_Of(std::string_view name) {
  // The names by their length, in the table's order: a key is compared with
  // the few of its own length, in any ASCII case, as every field of a file asks.
  struct Known {
    std::string_view name;
    Import_Field_Match match;
  };
  static constexpr std::size_t kLongest = 16;
  static const auto by_size = [] {
    std::array<std::vector<Known>, kLongest + 1> table;
    for (const Import_Field_Names& field : kFields) {
      for (std::size_t rank = 0; rank < field.names.size(); ++rank) {
        const std::string_view known = field.names[rank];
        table[std::min(known.size(), kLongest)].push_back({known, {field.field, rank}});
      }
    }
    return table;
  }();
  const std::string_view key = Text_Trimmed(name);
  for (const Known& known : by_size[std::min(key.size(), kLongest)]) {
    if (Text_Ascii_Same(known.name, key)) return known.match;
  }
  return std::nullopt;
}

void Import_Field_Texts::offer(std::string_view name, std::string_view value) {
  const auto match = Import_Field_Of(name);
  if (!match) return;
  const auto k =
      static_cast<std::size_t>(match->field) - static_cast<std::size_t>(Import_Field::name);
  if (k < kept_.size() && match->rank < kept_[k].rank) {
    kept_[k].rank = match->rank;
    kept_[k].value = value;
  }
}
