// json_text.h - JSON strings and numbers written straight into a buffer.
//
// The exports write their JSON in one pass, without building a document. A
// string is written as the JSON library the tests compare against writes it
// (UTF-8 kept, no escaped '/'): '"' and '\' escaped, \b \t \n \f \r, other
// bytes below 0x20 as \u00xx; a byte that cannot continue valid UTF-8
// becomes U+FFFD, once for each place where the text goes wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/text_sink.h"

// Appends text as a JSON string, quotes included. With script_safe, '<', '>'
// and '&' are written as \u003c, \u003e and \u0026, so that the JSON may
// stand inside an HTML <script> element.
void Json_Append_String(Text_Sink& out, std::string_view text, bool script_safe = false);

// Appends a finite number in its shortest form that reads back the same.
void Json_Append_Number(Text_Sink& out, double value);
