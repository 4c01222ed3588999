/*
 * Keeps the constant table that ties each format's name to its writer, and tells a picture's type
 * from its first bytes. Lookups hand out pointers into that table, which stay good for the whole
 * run.
 */
#include "export/export.h"

#include <algorithm>
#include <array>

#include "export/csv.h"
#include "export/geo.h"
#include "export/html.h"
#include "export/ini.h"
#include "export/json.h"
#include "markfile/listing.h"

namespace {

void write_log(const Marks& marks, const Export_Options&, Export_Warnings&, Text_Sink& out) {
  QRLFS_Listing(marks, out);
}

// The listing has to stay first, as the header promises. The closing true marks writers that need
// options.placement: without one they leave out every mark, each with a warning.
constexpr std::array kFormats{
    Export_Format{"log", "the listing, the default", write_log},
    Export_Format{"ini", "a description", Export_Ini},
    Export_Format{"csv", "", Export_Csv},
    Export_Format{"json", "", Export_Json},
    Export_Format{"html", "a map to look at", Export_Html},
    Export_Format{"geojson", "points on the earth, with --control or --world", Export_Geojson,
                  true},
    Export_Format{"gpx", "waypoints for a GPS unit, with --control or --world", Export_Gpx, true},
    Export_Format{"kml", "placemarks for web maps and viewers, with --control or --world",
                  Export_Kml, true},
};

}  // namespace

std::span<const Export_Format> Export_Formats() {
  return kFormats;
}

const Export_Format* Export_Find_Format(std::string_view name) {
  const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                               [name](const Export_Format& f) { return f.name == name; });
  return it == kFormats.end() ? nullptr : &*it;
}

std::optional<std::string> Export_Picture_Type(std::string_view bytes) {
  // Only the signature is compared, so a truncated picture still gets a type, while fewer bytes
  // than the signature match nothing.
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  return std::nullopt;
}
