// xml_import.h - marks from a GPS unit's GPX file or a web map's KML file.
//
// GPX 1.0 and 1.1: each waypoint (wpt) is a mark at its lat and lon
// attributes: name the Name, desc (else cmt) the Info, and an element
// named phone, tel, telephone or PhoneNumber inside its extensions the Tel.
// Route and track points are no marks; a note counts them.
//
// KML: each Placemark with a Point is a mark at its coordinates
// (longitude,latitude[,altitude]): name the Name, description the Info with
// its markup removed (descriptions often hold HTML), and an ExtendedData
// field named tel, phone or telephone the Tel. Placemarks without a Point
// are skipped with one note that counts them.
//
// Each mark goes into the builder, its messages at the line of its
// element; the texts pass the description's rules (mark_texts.h). A file
// with an error is refused: the run writes nothing.
#pragma once

#include <string>
#include <string_view>

#include "import/builder.h"

void Import_Gpx(std::string_view bytes, Import_Builder& into);
void Import_Kml(std::string_view bytes, Import_Builder& into);
// A KMZ: the KML packed inside it (doc.kml, else its first .kml entry; its
// pictures are left), read as Import_Kml reads it, at its lines.
void Import_Kmz(std::string_view bytes, Import_Builder& into);

// Text with its markup removed, as a person reads it in a map's balloon:
// tags dropped (a <br> or <p> as a blank), the common character references
// decoded, runs of white space one blank, trimmed.
std::string Import_Without_Markup(std::string_view html);
// Whether Import_Without_Markup gives html as it stands: no tag, no
// reference, no blanks but single spaces between words.
bool Import_Plain_Text(std::string_view html);
