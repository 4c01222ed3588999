#include "import/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t kDeepest = 64;
constexpr std::size_t kKept = 64 << 10;
// No map file gives one element more attributes, or runs a tag or a comment
// on for longer: libexpat holds an unfinished one whole and reads it again
// with each piece, so a longer one costs time that grows with its square.
constexpr std::size_t kMostAttributes = 256;
constexpr std::size_t kLongestMarkup = 1 << 20;

struct Parser_Free {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// The element being read: the text it holds so far.
struct Open_Element {
  std::string text;
  std::size_t size = 0;
  bool kept = true;  // its text is kept (Xml_Handler::wants_text)
  // Where its local name stands in its name: the end tag's name is the same.
  std::size_t local_from = 0, local_size = 0;
};

}  // namespace

struct Xml_Reader::Walk {
  Walk(Xml_Handler& to, std::string_view file, Diagnostics& sink)
      : handler(to), where(file), messages(sink) {}

  std::unique_ptr<XML_ParserStruct, Parser_Free> owned;
  XML_Parser parser = nullptr;
  Xml_Handler& handler;
  std::string_view where;
  Diagnostics& messages;
  // The elements open, the first depth of open; those past it keep their
  // text's room for the next elements.
  std::vector<Open_Element> open;
  std::size_t depth = 0;
  std::string refused;  // why the walk was stopped, when it was
  std::size_t fed = 0;  // bytes handed to the parser
  // Whether a handler was called for the piece being parsed, and the bytes
  // fed up to the end of the last piece for which one was: all past that
  // is one thing (a tag, a comment) not yet finished.
  bool read = false;
  std::size_t read_to = 0;
  Xml_Attributes attributes;  // room kept

  void stop(std::string why) {
    // Expat may still deliver a callback after it is stopped, so the first reason is the one kept.
    if (refused.empty()) refused = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
};

namespace {

using Walk = Xml_Reader::Walk;

// The name after its last ':', in one pass: names are short.
std::string_view local_name(const XML_Char* name) {
  const char* local = name;
  const char* end = name;
  for (; *end != '\0'; ++end) {
    if (*end == ':') local = end + 1;
  }
  return {local, static_cast<std::size_t>(end - local)};
}

extern "C" void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& walk = *static_cast<Walk*>(user);
  walk.read = true;
  if (walk.depth == kDeepest) {
    return walk.stop("elements nested deeper than " + std::to_string(kDeepest) +
                     ", which no map file needs");
  }
  walk.attributes.clear();
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    if (walk.attributes.size() == kMostAttributes) {
      return walk.stop("an element with more than " + std::to_string(kMostAttributes) +
                       " attributes, which no map file needs");
    }
    walk.attributes.emplace_back(local_name(a[0]), a[1]);
  }
  if (walk.depth == walk.open.size()) walk.open.emplace_back();
  Open_Element& element = walk.open[walk.depth++];
  element.text.clear();
  element.size = 0;
  const std::string_view local = local_name(name);
  element.local_from = static_cast<std::size_t>(local.data() - name);
  element.local_size = local.size();
  walk.handler.start(local, walk.attributes, Xml_Where(walk.parser));
  element.kept = walk.handler.wants_text();
}

extern "C" void on_end(void* user, const XML_Char* name) {
  auto& walk = *static_cast<Walk*>(user);
  walk.read = true;
  const Open_Element& element = walk.open[--walk.depth];
  // A well-formed end tag names its element exactly as its start tag did.
  walk.handler.end({name + element.local_from, element.local_size}, element.text, element.size);
  if (!walk.handler.going()) XML_StopParser(walk.parser, XML_FALSE);
}

// Hands a piece of an element's text on and keeps it; out of line, so that
// the pieces not kept (most are the blanks between elements) cost little.
[[gnu::noinline]] void keep_text(Walk& walk, Open_Element& element, std::string_view text) {
  walk.handler.text(text);
  element.text.append(text.data(),
                      std::min(text.size(), kKept - std::min(kKept, element.text.size())));
  element.size += text.size();
}

extern "C" void on_text(void* user, const XML_Char* text, int length) {
  auto& walk = *static_cast<Walk*>(user);
  walk.read = true;
  if (walk.depth == 0 || length <= 0) return;
  Open_Element& element = walk.open[walk.depth - 1];
  if (element.kept) keep_text(walk, element, {text, static_cast<std::size_t>(length)});
}

// Whatever else stands in the file (comments, the prolog, white space).
extern "C" void on_other(void* user, const XML_Char*, int) {
  static_cast<Walk*>(user)->read = true;
}

// A document type that declares anything itself (an internal subset) can
// make each element cost without end (attribute defaults, entities).
extern "C" void on_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                           int has_internal_subset) {
  auto& walk = *static_cast<Walk*>(user);
  walk.read = true;
  if (has_internal_subset != 0) {
    walk.stop(
        "the file's <!DOCTYPE ...> declares rules of its own, which no map file needs (and "
        "which can make a small file cost without end): remove its [...] part");
  }
}

}  // namespace

std::size_t Xml_Where::line() const {
  return static_cast<std::size_t>(XML_GetCurrentLineNumber(parser_));
}

Xml_Reader::Xml_Reader(std::string_view where, Xml_Handler& handler, Diagnostics& messages)
    : walk_(std::make_unique<Walk>(handler, where, messages)) {}

Xml_Reader::~Xml_Reader() = default;

bool Xml_Reader::feed(std::string_view piece, bool last) {
  if (state_ != State::reading) return false;
  Walk& walk = *walk_;
  if (!walk.parser) {
    // A UTF-8 byte-order mark says more than a declaration (of a text converted from UTF-16).
    walk.owned.reset(XML_ParserCreate(piece.starts_with("\xEF\xBB\xBF") ? "UTF-8" : nullptr));
    walk.parser = walk.owned.get();
    if (!walk.parser) {
      walk.messages.add(walk.where, std::nullopt, Severity::error, "XML", "out of memory");
      state_ = State::failed;
      return false;
    }
    XML_SetUserData(walk.parser, &walk);
    XML_SetElementHandler(walk.parser, on_start, on_end);
    XML_SetCharacterDataHandler(walk.parser, on_text);
    XML_SetStartDoctypeDeclHandler(walk.parser, on_doctype);
    XML_SetDefaultHandlerExpand(walk.parser, on_other);
  }
  XML_Status status = XML_STATUS_OK;
  // libexpat copies each piece into a buffer of its own: it stays small when pieces are.
  for (std::size_t at = 0; status == XML_STATUS_OK;) {
    const std::size_t size = std::min(XML_PIECE, piece.size() - at);
    const bool end = last && at + size == piece.size();
    walk.read = false;
    status = XML_Parse(walk.parser, piece.data() + at, static_cast<int>(size), end ? 1 : 0);
    at += size;
    walk.fed += size;
    if (walk.read) walk.read_to = walk.fed;
    if (status == XML_STATUS_OK && !end && walk.fed - walk.read_to > kLongestMarkup) {
      walk.refused = "a tag or a comment runs on for more than " +
                     std::to_string(kLongestMarkup >> 20) + " MiB, which no map file needs";
      status = XML_STATUS_ERROR;
    }
    if (at == piece.size()) break;
  }
  if (status == XML_STATUS_OK) {
    if (last) state_ = State::read;
    return !last;
  }
  const auto line = static_cast<std::size_t>(XML_GetCurrentLineNumber(walk.parser));
  state_ = State::failed;
  if (!walk.refused.empty()) {
    walk.messages.add(walk.where, line, Severity::error, "XML", walk.refused);
    return false;
  }
  if (!walk.handler.going()) {
    state_ = State::read;  // stopped by the handler, which said why
    return false;
  }
  walk.messages.add(
      walk.where, line, Severity::error, "XML",
      std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(walk.parser)));
  return false;
}

bool Xml_Read(std::string_view bytes, std::string_view where, Xml_Handler& handler,
              Diagnostics& messages) {
  Xml_Reader reader(where, handler, messages);
  reader.feed(bytes, true);
  return reader.read();
}
