// geo.h - the marks as points on the earth, for GIS tools, web maps and GPS units.
//
// Each mark's pixel is taken back through the placement (export.h) to
// latitude and longitude, written with 7 decimals (about a centimetre).
#pragma once

#include "export/export.h"

// A GeoJSON FeatureCollection (RFC 7946): a Point feature a mark,
// coordinates [longitude, latitude], and the properties index, name, tel
// and info.
void Export_Geojson(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                    Text_Sink& out);

// A GPX 1.1 file: a waypoint a mark, its name, its info as desc, and its
// index and tel in its extensions.
void Export_Gpx(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out);

// A KML 2.2 file: a Placemark a mark, its name, its info as description,
// its tel and index as ExtendedData, under a Document named as the map.
void Export_Kml(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out);
