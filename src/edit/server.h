// server.h - the workbench's HTTP server: on the loopback address only, and
// every request checked before anything is read or done.
//
//   GET  /  /edit.js  /edit.css        the page, the same for everyone
//   GET  /api/state  /api/picture      the map; the token required
//   POST /api/change  /api/save  /api/reload  /api/quit
//                                      the token, a JSON body and the page's
//                                      own Origin required
//
// Refused, before the body is read: a Host other than 127.0.0.1:PORT (a
// DNS rebinding), a missing or wrong token (403, no detail), a POST
// without the page's Origin or a JSON body (403, 415), a body above
// kBodyMost (413), a GET to what changes state (405), any other path
// (404). No path comes from a request: the files are the command's. Every
// answer forbids framing, sniffing and caching, and the page's
// Content-Security-Policy allows only its own script and style.
//
// A change carries the version it was made against: one made against an
// older version (another page changed the map meanwhile) is refused with
// 409 and the map as it is now, so that no page loses another's changes
// silently.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "edit/workbench.h"

// The map picture the page draws the marks on, as the command read it.
struct Edit_Picture {
  std::string bytes;
  std::string type;  // "image/png", "image/jpeg"
};

struct Edit_Server_Options {
  int port = 0;       // 0: a free one
  std::string token;  // what every request for the map carries in X-Qrlfs-Token
  std::optional<Edit_Picture> picture;
};

class Edit_Server {
 public:
  static constexpr std::size_t kBodyMost = std::size_t{16} << 20;

  Edit_Server(Workbench& bench, Edit_Server_Options options);
  ~Edit_Server();
  Edit_Server(const Edit_Server&) = delete;
  Edit_Server& operator=(const Edit_Server&) = delete;

  // Binds 127.0.0.1 at the port asked (a free one for 0); false when it cannot.
  bool bind();
  int port() const { return port_; }
  // Answers requests until stop() or the page's quit.
  void serve();
  // Ends serve(); safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// A token no other program can guess: 32 hexadecimal digits from the
// system's random source.
std::string Edit_New_Token();
