// xml_paths.h - the roles an XML file's elements play, as a table of their paths.
//
// Private to the import. A reader declares what it takes as rows of a
// path and a role, the way a map file's schema reads:
//
//   "wpt"                    an element named wpt, anywhere
//   "wpt/name"               a name right inside a wpt
//   "wpt//extensions//tel"   a tel anywhere inside an extensions anywhere inside a wpt
//   "/gpx/metadata/name"     from the root: the metadata's name of a gpx
//
// Names are local (no namespace prefix) and compared exactly, or in any
// ASCII case where the row says so. An element plays every role whose
// path matches the elements open around it, in the table's order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Xml_Role_Path {
  std::string_view path;
  int role;
  bool any_case = false;
};

class Xml_Paths {
 public:
  explicit Xml_Paths(std::span<const Xml_Role_Path> table);

  // Opens the element named name inside those open; the roles it plays.
  std::span<const int> enter(std::string_view name);
  // The roles of the innermost open element, before leave() closes it.
  std::span<const int> roles() const {
    return std::span<const int>(roles_).subspan(open_.back().roles);
  }
  void leave() {
    roles_.resize(open_.back().roles);
    open_.pop_back();
  }
  // How many elements are open: 1 inside the root.
  std::size_t depth() const { return open_.size(); }

 private:
  // A row's steps, innermost first: names, and "" for a gap of any
  // elements; rooted: the outermost step is the root.
  struct Row {
    std::vector<std::string_view> steps;
    int role;
    bool any_case;
    bool rooted;
    bool gaps;  // a "//" inside the path
  };
  // An element's name: the first bytes that any row can name, zeros after
  // them, in words, so that three compares tell two names apart.
  struct Name {
    std::array<std::uint64_t, 3> words;
    std::uint8_t size;
    static constexpr std::size_t kMost = sizeof(words);
    std::string_view view() const { return {reinterpret_cast<const char*>(words.data()), size}; }
    bool same(const Name& other) const {
      return size == other.size && words[0] == other.words[0] && words[1] == other.words[1] &&
             words[2] == other.words[2];
    }
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // An open element: its name, its path's node (or kNone), where its roles begin.
  struct Open {
    Name name;
    std::uint32_t node;
    std::size_t roles;
    std::string_view view() const { return name.view(); }
  };
  // A path met before, from the root: its last element's name and roles.
  // A file has few distinct paths, so an element's roles are nearly always
  // found among its parent path's children instead of matched again.
  struct Node {
    Name name;
    std::uint32_t first_child = kNone, next_sibling = kNone;
    std::uint32_t roles = 0, role_count = 0;  // in node_roles_
  };
  static constexpr std::size_t kMostNodes = 4096;  // then new paths are matched each time

  bool matches(const Row& row) const;
  bool match_from(const Row& row, std::size_t s, std::size_t o) const;

  std::vector<Row> rows_;
  std::array<std::vector<std::uint16_t>, 32> buckets_;  // rows by their innermost step
  std::vector<Open> open_;                              // the root first
  std::vector<int> roles_;           // the roles of the open elements, one after another
  std::vector<Node> nodes_{Node{}};  // the root's parent, then each path met
  std::vector<int> node_roles_;
};
