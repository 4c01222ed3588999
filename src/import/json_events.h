// json_events.h - a JSON text read as the events of the JSON library's reader.
//
// Private to the import. The reading stands in a unit of its own, apart
// from what the events mean (geojson_import.cpp), so that the compiler
// builds the library's reader as tightly as it builds it alone.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

// Reads bytes as JSON (strict, no comments) into events; *furthest follows
// how far the reader has read, so that an event can be given its line.
// False when the text is no JSON or events stopped it.
bool Json_Read_Events(std::string_view bytes, nlohmann::json_sax<nlohmann::json>& events,
                      const char** furthest);
