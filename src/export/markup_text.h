// markup_text.h - text written into HTML and XML, as both read it back.
#pragma once

#include <string_view>

#include "io/text_sink.h"

// What a markup may hold beyond its references.
enum class Markup {
  html,  // any byte: the page's own text is checked UTF-8 already
  xml,   // a byte that cannot continue valid UTF-8, and a control character
         // XML 1.0 cannot hold, become U+FFFD
};

// Appends text as character data or an attribute value: '&', '<', '>' and
// '"' as references.
void Export_Append_Markup(Text_Sink& out, std::string_view text, Markup markup);
