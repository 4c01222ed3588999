/*
 * Runs the HTTP server through which a browser page edits one Workbench on the loopback address. A
 * request first passes Impl::refuse, then reaches a handler set up in Impl::routes, which reads
 * JSON, takes the lock before touching the workbench and answers with JSON. Changes and saves must
 * name the version of the map they were made against, and a stale one is answered with the present
 * state instead. The caller constructs the server, calls bind, which fixes the port and the origin
 * that refuse compares with, and then serve, which blocks until stop or a quit request.
 */
#include "edit/server.h"

#include <httplib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

#include "edit/edit_page_text.h"
#include "io/file.h"

namespace {

using nlohmann::json;

// Nothing loads unless listed here, so inline scripts and styles in the page would not run. Images
// may be blob: because /api/picture asks for the token header, which an img element cannot send: a
// script has to fetch the bytes and show them as a blob.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The marks as the page draws them: [[x, y, name, tel, info], ...].
json marks_json(const std::vector<Edit_Mark>& marks) {
  // Made an array at once, since a default json is null and a map without marks has to come out as
  // [].
  json out = json::array();
  for (const Edit_Mark& mark : marks)
    out.push_back({mark.x, mark.y, mark.name, mark.tel, mark.info});
  return out;
}

const char* severity_name(Severity severity) {
  return severity == Severity::error ? "error" : severity == Severity::warning ? "warning" : "note";
}

json optional_json(const std::optional<double>& value) {
  return value ? json(*value) : json(nullptr);
}

// The control points as the page draws them: each pixel, its text, where the fit puts it.
json controls_json(const Workbench& bench, const Edit_Check& check) {
  json out = json::array();
  for (std::size_t i = 0; i < bench.controls().size(); ++i) {
    const Edit_Control& control = bench.controls()[i];
    // The two lists are read in step, so check must come from this same bench with no change
    // between. Both callers up the chain work under the lock.
    const Edit_Check::Control& judged = check.controls[i];
    out.push_back({{"x", control.x},
                   {"y", control.y},
                   {"at", control.at},
                   {"lat", judged.at ? json(judged.at->lat) : json(nullptr)},
                   {"lon", judged.at ? json(judged.at->lon) : json(nullptr)},
                   {"fitted", judged.fitted ? json::array({judged.fitted->x, judged.fitted->y})
                                            : json(nullptr)},
                   {"residual", optional_json(judged.residual)},
                   {"leftOut", optional_json(judged.left_out)},
                   {"off", judged.off}});
  }
  return out;
}

// What the page shows: the marks, what the rules say of them, and the texts as they will be stored.
json state_json(const Workbench& bench, bool picture) {
  // One check supplies the messages, the stored texts, the controls and the fit, so the parts of
  // an answer agree with each other. The handlers call this with the lock held.
  const Edit_Check check = bench.check();
  json messages = json::array();
  for (const Edit_Check::Message& message : check.messages) {
    // A null mark or control tells the page that the message is not tied to one.
    messages.push_back({{"mark", message.mark ? json(*message.mark) : json(nullptr)},
                        {"control", message.control ? json(*message.control) : json(nullptr)},
                        {"severity", severity_name(message.severity)},
                        {"text", message.text}});
  }
  json stored = json::array();
  for (std::size_t i = 0; i < check.marks.count(); ++i) {
    const Mark_Text& text = check.marks.texts()[i];
    json fields = json::array();
    for (const Mark_Field& field : MARK_FIELDS) {
      fields.push_back(std::string(Mark_Field_Text(field.in(text))));
    }
    stored.push_back(std::move(fields));
  }
  // Each inner list is a pair that starts with a string, which is how the JSON library knows to
  // build an object and not an array.
  return {
      {"version", bench.version()},
      {"mapName", bench.map_name()},
      {"marks", marks_json(bench.marks())},
      {"stored", check.refused ? json(nullptr) : stored},
      {"messages", std::move(messages)},
      {"controls", controls_json(bench, check)},
      {"fit", check.placement.has_value()},
      {"controlFile", File_Name(bench.files().control.filename())},
      {"dirty", bench.dirty()},
      {"picture", picture},
      {"description", File_Name(bench.files().description.filename())},
      {"markFile", bench.files().mark_file ? json(File_Name(bench.files().mark_file->filename()))
                                           : json(nullptr)}};
}

// The change a JSON object says; nullopt when it says none that can be made.
std::optional<Edit_Change> change_of(const json& given) {
  // The types are tested before any value is read, as the library throws on a mismatch. An index
  // of -1 or 1.5 is not an unsigned number and is refused here. The index is asked for with each
  // kind, "add" included.
  if (!given.is_object() || !given.contains("kind") || !given["kind"].is_string() ||
      !given.contains("index") || !given["index"].is_number_unsigned()) {
    return std::nullopt;
  }
  const std::string kind = given["kind"];
  // Starts as a move with the rest empty; the branches below set the kind and fill only what that
  // kind uses.
  Edit_Change change{Edit_Change::Kind::move, given["index"].get<std::size_t>(), {}, 0, {}, {}};
  // Takes whole numbers only: 3.5 is refused rather than cut to 3. On false the target keeps its
  // value and the caller gives up the change.
  const auto integer = [&given](const char* key, std::int64_t& out) {
    if (!given.contains(key) || !given[key].is_number_integer()) return false;
    out = given[key].get<std::int64_t>();
    return true;
  };
  const auto text = [&given](const char* key, std::string& out) {
    if (!given.contains(key) || !given[key].is_string()) return false;
    out = given[key].get<std::string>();
    return true;
  };
  if (kind == "move") {
    if (!integer("x", change.mark.x) || !integer("y", change.mark.y)) return std::nullopt;
  } else if (kind == "retext") {
    change.kind = Edit_Change::Kind::retext;
    if (!given.contains("field") || !given["field"].is_number_unsigned() ||
        !text("text", change.text)) {
      return std::nullopt;
    }
    change.field = given["field"].get<std::size_t>();
  } else if (kind == "add") {
    change.kind = Edit_Change::Kind::add;
    if (!integer("x", change.mark.x) || !integer("y", change.mark.y) ||
        !text("name", change.mark.name) || !text("tel", change.mark.tel) ||
        !text("info", change.mark.info)) {
      return std::nullopt;
    }
  } else if (kind == "remove") {
    change.kind = Edit_Change::Kind::remove;
  } else if (kind == "addControl" || kind == "placeControl") {
    change.kind =
        kind == "addControl" ? Edit_Change::Kind::add_control : Edit_Change::Kind::place_control;
    // A control point may lie between pixels, so any JSON number will do here, where a mark's x
    // and y have to be integers.
    if (!given.contains("x") || !given["x"].is_number() || !given.contains("y") ||
        !given["y"].is_number() || !text("at", change.control.at)) {
      return std::nullopt;
    }
    change.control.x = given["x"].get<double>();
    change.control.y = given["y"].get<double>();
    if (!std::isfinite(change.control.x) || !std::isfinite(change.control.y)) return std::nullopt;
  } else if (kind == "removeControl") {
    change.kind = Edit_Change::Kind::remove_control;
  } else {
    // An unknown kind is no change, and /api/change answers it with 422.
    return std::nullopt;
  }
  return change;
}

// The bytes base64 spells; nullopt for what is no base64.
std::optional<std::string> from_base64(std::string_view text) {
  std::string out;
  // Four characters spell three bytes.
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    // Has to come before the test for a bad character, because '=' has no value either. Fewer than
    // eight bits are held at this point and they are dropped: "TQ==" gives 'M' and leaves four
    // zero bits.
    if (c == '=') break;
    // Spaces, line breaks and the '-' and '_' of the URL alphabet end up here too.
    if (value < 0) return std::nullopt;
    // Each character adds six bits, and a byte is taken from the top as soon as eight are held.
    // For "TWFu", T (19) and W (22) give 010011 010110: the first eight bits are 'M' and four stay
    // held. Old bits pushed out at the top do no harm, since at most twelve are in use.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  return out;
}

// A change as the page sends it (change_of reads it back).
json change_json(const Edit_Change& change) {
  using Kind = Edit_Change::Kind;
  // The kind names and keys have to stay the ones change_of asks for, so that an inverse can be
  // posted to /api/change just as it was received.
  const Edit_Mark& m = change.mark;
  switch (change.kind) {
    case Kind::move:
      return {{"kind", "move"}, {"index", change.index}, {"x", m.x}, {"y", m.y}};
    case Kind::retext:
      return {{"kind", "retext"},
              {"index", change.index},
              {"field", change.field},
              {"text", change.text}};
    case Kind::add:
      return {{"kind", "add"},  {"index", change.index}, {"x", m.x},      {"y", m.y},
              {"name", m.name}, {"tel", m.tel},          {"info", m.info}};
    case Kind::remove:
      return {{"kind", "remove"}, {"index", change.index}};
    case Kind::add_control:
    case Kind::place_control:
      return {{"kind", change.kind == Kind::add_control ? "addControl" : "placeControl"},
              {"index", change.index},
              {"x", change.control.x},
              {"y", change.control.y},
              {"at", change.control.at}};
    case Kind::remove_control:
      return {{"kind", "removeControl"}, {"index", change.index}};
  }
  // Reached only by a value outside the enum; the switch covers each kind.
  return nullptr;
}

// Texts can hold bytes that are not UTF-8, on which dump throws by default. The replace handler
// writes U+FFFD for them, so that one bad text does not cost the whole answer.
void answer_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // With its character set named, JSON is not compressed by the library: on the loopback
  // address compressing a map of megabytes would take seconds and save nothing.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

}  // namespace

// What the handlers share. They capture a pointer to this object, so it has to stay at one address
// for as long as the server runs.
struct Edit_Server::Impl {
  // Only a reference: the caller's workbench has to outlive the server.
  Workbench& bench;
  Edit_Server_Options options;
  httplib::Server http;
  std::mutex lock;  // the workbench is one, the server's threads many
  std::string origin;

  Impl(Workbench& b, Edit_Server_Options o) : bench(b), options(std::move(o)) {}

  // The refusals every request passes first; Handled when it is refused.
  httplib::Server::HandlerResponse refuse(const httplib::Request& req, httplib::Response& res) {
    // Handled keeps the library from going on to a route. The empty body leaves the status as the
    // only answer.
    const auto refused = [&res](int status) {
      res.status = status;
      res.set_content("", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    };
    // The Host must be exactly the bound address and port. A site whose own name was made to
    // resolve to this machine still sends that name, and is turned away; so is "localhost".
    if (req.get_header_value("Host") != origin.substr(std::string_view("http://").size())) {
      return refused(403);
    }
    // The page and its two files pass without a token, because a browser sends no custom header
    // when it opens an address or follows a script or link tag. They are fixed texts and hold
    // nothing of the map.
    const bool page = req.path == "/" || req.path == "/edit.js" || req.path == "/edit.css";
    if (page) return httplib::Server::HandlerResponse::Unhandled;
    if (!req.has_header("X-Qrlfs-Token") ||
        !same(req.get_header_value("X-Qrlfs-Token"), options.token)) {
      return refused(403);
    }
    if (req.method == "POST") {
      // A browser names the site a POST comes from, so one sent by another site's page fails here.
      if (req.get_header_value("Origin") != origin) return refused(403);
      // Compares only the start, so "application/json; charset=utf-8" passes. An HTML form cannot
      // send this type.
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        return refused(415);
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Compares in a time that tells nothing of where two texts differ.
  static bool same(std::string_view a, std::string_view b) {
    // A different length ends it at once; only the place of a difference is kept out of the
    // timing.
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The differences are gathered with OR and judged after the loop, so that a mismatch in the
      // first byte takes as long as one in the last.
      differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
  }

  // Whether body was made against the map as it is; else, after a 409 that
  // carries the map as it is now, false. Called with the lock held.
  bool current(const json& body, httplib::Response& res) {
    // A body without a version counts as stale, not as agreeing. The 409 brings the state along,
    // so the page needs no second request to catch up.
    if (body.contains("version") && body["version"] == bench.version()) return true;
    answer_json(res, 409,
                {{"error", "the map was changed meanwhile"},
                 {"state", state_json(bench, options.picture.has_value())}});
    return false;
  }

  // The body as JSON; nullopt, after a 400, when it is none.
  static std::optional<json> body_of(const httplib::Request& req, httplib::Response& res) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value. Lists and
    // bare numbers are refused as well, since the handlers look up keys in the result.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      answer_json(res, 400, {{"error", "the request's body is no JSON object"}});
      return std::nullopt;
    }
    return body;
  }

  // Called once, by the constructor, so the handlers are in place before the port is opened.
  void routes() {
    http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return refuse(req, res); });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy", std::string(kContentSecurityPolicy));
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Referrer-Policy", "no-referrer");
      // An answer holds the map as of one moment, so a browser must not show it again later from
      // its cache.
      res.set_header("Cache-Control", "no-store");
    });
    http.set_payload_max_length(kBodyMost);
    // An answer's head and body go out at once: a short answer would otherwise wait for the
    // browser's delayed acknowledgement of the head.
    http.set_tcp_nodelay(true);
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(EDIT_PAGE_HTML), "text/html; charset=utf-8");
    });
    http.Get("/edit.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(EDIT_PAGE_JS), "text/javascript; charset=utf-8");
    });
    http.Get("/edit.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(EDIT_PAGE_CSS), "text/css; charset=utf-8");
    });
    http.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
      // Held until the answer is built, so that no change from another thread falls between two
      // parts of the state.
      const std::lock_guard held(lock);
      answer_json(res, 200, state_json(bench, options.picture.has_value()));
    });
    http.Get("/api/picture", [this](const httplib::Request&, httplib::Response& res) {
      // Needs no lock: the options are not changed once the server is constructed.
      if (!options.picture) return answer_json(res, 404, {{"error", "no picture was given"}});
      res.set_content(options.picture->bytes, options.picture->type);
    });
    http.Get("/api/where", [this](const httplib::Request& req, httplib::Response& res) {
      const auto number = [&req](const char* key) -> std::optional<double> {
        if (!req.has_param(key)) return std::nullopt;
        const std::string text = req.get_param_value(key);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be the number, so "12px" is refused. from_chars also reads "inf" and
        // "nan", which is why the value is tested for being finite.
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
          return std::nullopt;
        }
        return value;
      };
      const auto x = number("x"), y = number("y");
      if (!x || !y) return answer_json(res, 400, {{"error", "x and y are the pixel's numbers"}});
      const std::lock_guard held(lock);
      const auto at = bench.where({*x, *y});
      // A pixel without a position is no error: the answer is 200 with null.
      answer_json(res, 200, at ? json{{"lat", at->lat}, {"lon", at->lon}} : json(nullptr));
    });
    http.Post("/api/import", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = body_of(req, res);
      // body_of has already written the 400, so returning is enough.
      if (!body) return;
      if (!body->contains("name") || !(*body)["name"].is_string() || !body->contains("data") ||
          !(*body)["data"].is_string()) {
        return answer_json(res, 400, {{"error", "a file is its name and its data in base64"}});
      }
      // Decoded before the lock is taken, so that a large file does not hold up other requests.
      const auto bytes = from_base64((*body)["data"].get<std::string>());
      if (!bytes) return answer_json(res, 400, {{"error", "the file's data is no base64"}});
      // Only the name's last part is shown in messages: it names no file here.
      const std::string name = File_Name(File_Path((*body)["name"].get<std::string>()).filename());
      const std::lock_guard held(lock);
      // No version is asked for here. The marks go back to the page as a list, with the messages
      // and whether the file was refused.
      const Workbench::Imported_Marks imported = bench.import(name, *bytes);
      answer_json(res, 200,
                  {{"marks", marks_json(imported.marks)},
                   {"messages", imported.messages},
                   {"refused", imported.refused}});
    });
    // Without these a GET would get a bare 404 from the library; this way the answer says what is
    // wrong. The token is still asked for first.
    for (const char* path :
         {"/api/change", "/api/save", "/api/reload", "/api/quit", "/api/import"}) {
      http.Get(path, [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, 405, {{"error", "this changes the map: POST only"}});
      });
    }
    http.Post("/api/change", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = body_of(req, res);
      if (!body) return;
      // The lock has to cover both the version test and the replacing of the map. Let go between
      // them, it would allow another thread's change to slip in and be overwritten.
      const std::lock_guard held(lock);
      if (!current(*body, res)) return;
      if (!body->contains("changes") || !(*body)["changes"].is_array()) {
        return answer_json(res, 400, {{"error", "no list of changes"}});
      }
      // All or none: the changes go to a copy, which replaces the map once each was made.
      // What undoes them comes back with the map, the last change's first.
      Workbench changed = bench;
      json inverses = json::array();
      for (const json& given : (*body)["changes"]) {
        const auto change = change_of(given);
        // The reason given when change_of finds no change; apply gets the same string to put its
        // own in.
        std::string why = "a change the workbench cannot make";
        if (!change) return answer_json(res, 422, {{"error", why}});
        // Asked before apply, while the copy still has the values about to be replaced, and asked
        // of the copy rather than of bench, because an index may count on earlier changes in the
        // same list.
        const Edit_Change back = changed.inverse(*change);
        if (!changed.apply(*change, why)) return answer_json(res, 422, {{"error", why}});
        // Put in front, as undoing has to run backwards: changes A, B give the inverses of B, then
        // A.
        inverses.insert(inverses.begin(), change_json(back));
      }
      // Reached only when each change was made; the 422 answers above leave bench as it was.
      bench = std::move(changed);
      json state = state_json(bench, options.picture.has_value());
      state["inverses"] = std::move(inverses);
      answer_json(res, 200, state);
    });
    http.Post("/api/save", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = body_of(req, res);
      if (!body) return;
      const std::lock_guard held(lock);
      if (!current(*body, res)) return;
      // A body without "overwrite" means false, so overwriting has to be asked for.
      const bool overwrite = body->value("overwrite", false);
      // The version is read again after this and sent back, so that the page's next change passes
      // the test in current.
      const Workbench::Saved saved = bench.save(overwrite);
      json changed = json::array();
      for (const auto& path : saved.changed) changed.push_back(File_Name(path.filename()));
      // A save changes no mark: the page keeps its own, and learns only that nothing waits.
      answer_json(res, 200,
                  {{"written", saved.written},
                   {"changed", std::move(changed)},
                   {"messages", saved.messages},
                   {"version", bench.version()},
                   {"dirty", bench.dirty()}});
    });
    http.Post("/api/reload", [this](const httplib::Request& req, httplib::Response& res) {
      // The body must be a JSON object but needs no version: the answer brings the whole state
      // after loading, whatever the page showed before.
      if (!body_of(req, res)) return;
      const std::lock_guard held(lock);
      Diagnostics messages;
      if (!bench.load(messages)) {
        return answer_json(
            res, 422,
            {{"error", "the description cannot be read"}, {"messages", messages.lines()}});
      }
      answer_json(res, 200, state_json(bench, options.picture.has_value()));
    });
    http.Post("/api/quit", [this](const httplib::Request& req, httplib::Response& res) {
      if (!body_of(req, res)) return;
      // The answer is filled in first; the library sends it after the handler returns. Stopping
      // ends the listening, which lets serve return. The workbench is not touched, so no lock is
      // taken.
      answer_json(res, 200, {{"quit", true}});
      http.stop();
    });
  }
};

// Impl lives on the heap behind a unique_ptr, so the pointer its handlers captured does not depend
// on where the Edit_Server itself is.
Edit_Server::Edit_Server(Workbench& bench, Edit_Server_Options options)
    : impl_(std::make_unique<Impl>(bench, std::move(options))) {
  impl_->routes();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Edit_Server::~Edit_Server() = default;

// Opens the port without answering yet. Port 0 in the options lets the system choose a free one;
// otherwise false means that the wanted port could not be had.
bool Edit_Server::bind() {
  // The loopback address keeps other machines from connecting. It is written as a number because
  // the refusals compare the Host header with this exact text.
  const std::string host = "127.0.0.1";
  if (impl_->options.port != 0) {
    if (!impl_->http.bind_to_port(host, impl_->options.port)) return false;
    port_ = impl_->options.port;
  } else {
    port_ = impl_->http.bind_to_any_port(host);
    if (port_ <= 0) return false;
  }
  // Comes last because it needs the real port, which is known only after binding when the system
  // chose it.
  impl_->origin = "http://" + host + ":" + std::to_string(port_);
  return true;
}

// Blocks the calling thread until the server is stopped, and needs a bind that returned true.
void Edit_Server::serve() {
  impl_->http.listen_after_bind();
}

// Has to come from another thread or a handler, since the thread in serve is busy there.
void Edit_Server::stop() {
  impl_->http.stop();
}

// Four draws of eight hex digits give 32 characters. The page sends the token back in a header,
// and hex digits need no escaping there.
std::string Edit_New_Token() {
  std::random_device source;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the closing NUL. The zero padding keeps the length fixed: a draw of 0x1f is
    // written 0000001f.
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(source()));
    token += hex.data();
  }
  return token;
}
