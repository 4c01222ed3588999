#include "edit/server.h"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

#include "edit/edit_page_text.h"
#include "io/file.h"

namespace {

using nlohmann::json;

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The marks as the page draws them: [[x, y, name, tel, info], ...].
json marks_json(const std::vector<Edit_Mark>& marks) {
  json out = json::array();
  for (const Edit_Mark& mark : marks)
    out.push_back({mark.x, mark.y, mark.name, mark.tel, mark.info});
  return out;
}

const char* severity_name(Severity severity) {
  return severity == Severity::error ? "error" : severity == Severity::warning ? "warning" : "note";
}

// What the page shows: the marks, what the rules say of them, and the texts as they will be stored.
json state_json(const Workbench& bench, bool picture) {
  const Edit_Check check = bench.check();
  json messages = json::array();
  for (const Edit_Check::Message& message : check.messages) {
    messages.push_back({{"mark", message.mark ? json(*message.mark) : json(nullptr)},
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
  return {
      {"version", bench.version()},
      {"mapName", bench.map_name()},
      {"marks", marks_json(bench.marks())},
      {"stored", check.refused ? json(nullptr) : stored},
      {"messages", std::move(messages)},
      {"dirty", bench.dirty()},
      {"picture", picture},
      {"description", File_Name(bench.files().description.filename())},
      {"markFile", bench.files().mark_file ? json(File_Name(bench.files().mark_file->filename()))
                                           : json(nullptr)}};
}

// The change a JSON object says; nullopt when it says none that can be made.
std::optional<Edit_Change> change_of(const json& given) {
  if (!given.is_object() || !given.contains("kind") || !given["kind"].is_string() ||
      !given.contains("index") || !given["index"].is_number_unsigned()) {
    return std::nullopt;
  }
  const std::string kind = given["kind"];
  Edit_Change change{Edit_Change::Kind::move, given["index"].get<std::size_t>(), {}, 0, {}};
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
  } else {
    return std::nullopt;
  }
  return change;
}

void answer_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

}  // namespace

struct Edit_Server::Impl {
  Workbench& bench;
  Edit_Server_Options options;
  httplib::Server http;
  std::mutex lock;  // the workbench is one, the server's threads many
  std::string origin;

  Impl(Workbench& b, Edit_Server_Options o) : bench(b), options(std::move(o)) {}

  // The refusals every request passes first; Handled when it is refused.
  httplib::Server::HandlerResponse refuse(const httplib::Request& req, httplib::Response& res) {
    const auto refused = [&res](int status) {
      res.status = status;
      res.set_content("", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    };
    if (req.get_header_value("Host") != origin.substr(std::string_view("http://").size())) {
      return refused(403);
    }
    const bool page = req.path == "/" || req.path == "/edit.js" || req.path == "/edit.css";
    if (page) return httplib::Server::HandlerResponse::Unhandled;
    if (!req.has_header("X-Qrlfs-Token") ||
        !same(req.get_header_value("X-Qrlfs-Token"), options.token)) {
      return refused(403);
    }
    if (req.method == "POST") {
      if (req.get_header_value("Origin") != origin) return refused(403);
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        return refused(415);
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Compares in a time that tells nothing of where two texts differ.
  static bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
  }

  // The body as JSON; nullopt, after a 400, when it is none.
  static std::optional<json> body_of(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      answer_json(res, 400, {{"error", "the request's body is no JSON object"}});
      return std::nullopt;
    }
    return body;
  }

  void routes() {
    http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return refuse(req, res); });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy", std::string(kContentSecurityPolicy));
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Referrer-Policy", "no-referrer");
      res.set_header("Cache-Control", "no-store");
    });
    http.set_payload_max_length(kBodyMost);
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
      const std::lock_guard held(lock);
      answer_json(res, 200, state_json(bench, options.picture.has_value()));
    });
    http.Get("/api/picture", [this](const httplib::Request&, httplib::Response& res) {
      if (!options.picture) return answer_json(res, 404, {{"error", "no picture was given"}});
      const File file = File_Open(*options.picture, "rb");
      std::string bytes;
      if (!file || !File_Read_Some(file.get(), std::size_t{32} << 20, bytes)) {
        return answer_json(res, 500, {{"error", "the picture cannot be read"}});
      }
      const bool png = bytes.rfind("\x89PNG", 0) == 0;
      res.set_content(std::move(bytes), png ? "image/png" : "image/jpeg");
    });
    for (const char* path : {"/api/change", "/api/save", "/api/reload", "/api/quit"}) {
      http.Get(path, [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, 405, {{"error", "this changes the map: POST only"}});
      });
    }
    http.Post("/api/change", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = body_of(req, res);
      if (!body) return;
      const std::lock_guard held(lock);
      if (!body->contains("version") || (*body)["version"] != bench.version()) {
        return answer_json(res, 409,
                           {{"error", "the map was changed meanwhile"},
                            {"state", state_json(bench, options.picture.has_value())}});
      }
      if (!body->contains("changes") || !(*body)["changes"].is_array()) {
        return answer_json(res, 400, {{"error", "no list of changes"}});
      }
      // All or none: the changes go to a copy, which replaces the map once each was made.
      Workbench changed = bench;
      for (const json& given : (*body)["changes"]) {
        const auto change = change_of(given);
        std::string why = "a change the workbench cannot make";
        if (!change || !changed.apply(*change, why)) return answer_json(res, 422, {{"error", why}});
      }
      bench = std::move(changed);
      answer_json(res, 200, state_json(bench, options.picture.has_value()));
    });
    http.Post("/api/save", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = body_of(req, res);
      if (!body) return;
      const std::lock_guard held(lock);
      if (!body->contains("version") || (*body)["version"] != bench.version()) {
        return answer_json(res, 409,
                           {{"error", "the map was changed meanwhile"},
                            {"state", state_json(bench, options.picture.has_value())}});
      }
      const bool overwrite = body->value("overwrite", false);
      const Workbench::Saved saved = bench.save(overwrite);
      json changed = json::array();
      for (const auto& path : saved.changed) changed.push_back(File_Name(path.filename()));
      answer_json(res, 200,
                  {{"written", saved.written},
                   {"changed", std::move(changed)},
                   {"messages", saved.messages},
                   {"state", state_json(bench, options.picture.has_value())}});
    });
    http.Post("/api/reload", [this](const httplib::Request& req, httplib::Response& res) {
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
      answer_json(res, 200, {{"quit", true}});
      http.stop();
    });
  }
};

Edit_Server::Edit_Server(Workbench& bench, Edit_Server_Options options)
    : impl_(std::make_unique<Impl>(bench, std::move(options))) {
  impl_->routes();
}

Edit_Server::~Edit_Server() = default;

bool Edit_Server::bind() {
  const std::string host = "127.0.0.1";
  if (impl_->options.port != 0) {
    if (!impl_->http.bind_to_port(host, impl_->options.port)) return false;
    port_ = impl_->options.port;
  } else {
    port_ = impl_->http.bind_to_any_port(host);
    if (port_ <= 0) return false;
  }
  impl_->origin = "http://" + host + ":" + std::to_string(port_);
  return true;
}

void Edit_Server::serve() {
  impl_->http.listen_after_bind();
}

void Edit_Server::stop() {
  impl_->http.stop();
}

std::string Edit_New_Token() {
  std::random_device source;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(source()));
    token += hex.data();
  }
  return token;
}
