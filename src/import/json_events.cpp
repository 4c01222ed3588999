/*
 * Runs the JSON library's event parser over a text through an iterator that writes its position to
 * the caller's pointer at each step. The handler of an event can thus look at that pointer while
 * the parser is still running.
 */
#include "import/json_events.h"

#include <cstddef>
#include <iterator>

namespace {

// A pointer over the text's bytes that tells how far the reader has read.
class Counting_Iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Counting_Iterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  // Leaves *furthest one past the byte just read: after the first byte it is bytes.data() + 1.
  Counting_Iterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  Counting_Iterator operator++(int) {
    Counting_Iterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Counting_Iterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

}  // namespace

bool Json_Read_Events(std::string_view bytes, nlohmann::json_sax<nlohmann::json>& events,
                      const char** furthest) {
  const Counting_Iterator first(bytes.data(), furthest);
  const Counting_Iterator last(bytes.data() + bytes.size(), furthest);
  return nlohmann::json::sax_parse(first, last, &events);
}
