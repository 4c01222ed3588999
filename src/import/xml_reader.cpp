/*
 * Feeds the bytes to libexpat in pieces and passes what its callbacks report to an Xml_Handler.
 * The callbacks share one Walk, whose stack holds the open elements: a start tag pushes an entry,
 * character data fills the top one, and an end tag pops it and hands over its text. A callback can
 * end the parse early, and Xml_Read then sorts out why it ended.
 */
#include "import/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t kDeepest = 64;
constexpr std::size_t kKept = 64 << 10;

struct Parser_Free {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// The element being read: the text it holds so far.
struct Open_Element {
  std::string text;
  std::size_t size = 0;
};

struct Walk {
  XML_Parser parser;
  Xml_Handler& handler;
  std::vector<Open_Element> open;
  std::string refused;  // why the walk was stopped, when it was
  std::vector<std::pair<std::string_view, std::string_view>> attributes;  // room kept

  void stop(std::string why) {
    // Expat may still deliver a callback after it is stopped, so the first reason is the one kept.
    if (refused.empty()) refused = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
};

std::string_view local_name(const XML_Char* name) {
  std::string_view text(name);
  const std::size_t colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

extern "C" void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& walk = *static_cast<Walk*>(user);
  // 64 levels pass; the 65th is refused before the handler hears of it.
  if (walk.open.size() == kDeepest) {
    return walk.stop("elements nested deeper than " + std::to_string(kDeepest) +
                     ", which no map file needs");
  }
  walk.attributes.clear();
  // Expat's array alternates names and values up to a null. The views point into its memory, valid
  // only during the callback, so a handler must copy what it keeps.
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    walk.attributes.emplace_back(local_name(a[0]), a[1]);
  }
  walk.open.emplace_back();
  walk.handler.start(local_name(name), walk.attributes,
                     static_cast<std::size_t>(XML_GetCurrentLineNumber(walk.parser)));
}

extern "C" void on_end(void* user, const XML_Char* name) {
  auto& walk = *static_cast<Walk*>(user);
  const Open_Element element = std::move(walk.open.back());
  walk.open.pop_back();
  walk.handler.end(local_name(name), element.text, element.size);
  // going() is asked only after an end tag, so a full handler may still be given start tags before
  // the next one.
  if (!walk.handler.going()) XML_StopParser(walk.parser, XML_FALSE);
}

extern "C" void on_text(void* user, const XML_Char* text, int length) {
  auto& walk = *static_cast<Walk*>(user);
  if (walk.open.empty() || length <= 0) return;
  Open_Element& element = walk.open.back();
  const auto size = static_cast<std::size_t>(length);
  // One text may arrive in several pieces. With 65,000 bytes held, a piece of 1,000 adds 536 here,
  // while size grows to 66,000 and so shows the cut.
  element.text.append(text, std::min(size, kKept - std::min(kKept, element.text.size())));
  element.size += size;
}

extern "C" void on_entity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<Walk*>(user)->stop(
      "the file declares an entity, which no map file needs (and which can make a small file "
      "expand without end): remove its <!DOCTYPE ...> part");
}

}  // namespace

bool Xml_Read(std::string_view bytes, std::string_view where, Xml_Handler& handler,
              Diagnostics& messages) {
  const std::unique_ptr<XML_ParserStruct, Parser_Free> parser(XML_ParserCreate(nullptr));
  if (!parser) {
    messages.add(where, std::nullopt, Severity::error, "XML", "out of memory");
    return false;
  }
  Walk walk{parser.get(), handler, {}, {}, {}};
  XML_SetUserData(parser.get(), &walk);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetEntityDeclHandler(parser.get(), on_entity);
  XML_Status status = XML_STATUS_OK;
  for (std::size_t at = 0; status == XML_STATUS_OK;) {
    const std::size_t size = std::min(XML_PIECE, bytes.size() - at);
    // Empty input still makes one call, with zero bytes marked last, and expat reports that no
    // element was found.
    const bool last = at + size == bytes.size();
    status = XML_Parse(parser.get(), bytes.data() + at, static_cast<int>(size), last ? 1 : 0);
    at += size;
    if (last) break;
  }
  if (status == XML_STATUS_OK) return true;
  const auto line = static_cast<std::size_t>(XML_GetCurrentLineNumber(parser.get()));
  // Both deliberate stops also leave an error status, so they are ruled out before the parser's
  // own error is reported.
  if (!walk.refused.empty()) {
    messages.add(where, line, Severity::error, "XML", walk.refused);
    return false;
  }
  if (!handler.going()) return true;  // stopped by the handler, which said why
  messages.add(
      where, line, Severity::error, "XML",
      std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get())));
  return false;
}
