// text_sink.h - the text a writer appends to, owned by its caller.
//
// Every writer (exports, the listing, the diff) appends to a sink its caller
// made and reads nothing back but the last byte; what the text is held in,
// and which kind of memory holds it, is the sink's concern alone: a text of
// megabytes lies in huge pages (io/huge_pages.h), a short one on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/huge_pages.h"

class Text_Sink {
 public:
  // The writer's estimate of how much more it will append, so that the
  // memory is taken once rather than grown in steps.
  void expect(std::size_t more) { text_.reserve(text_.size() + more); }

  Text_Sink& operator+=(std::string_view text) {
    text_.append(text);
    return *this;
  }
  Text_Sink& operator+=(char c) {
    text_.push_back(c);
    return *this;
  }
  void push_back(char c) { text_.push_back(c); }
  void append(std::string_view text) { text_.append(text); }
  void append(std::size_t count, char c) { text_.append(count, c); }
  // A whole number in decimal.
  void append_integer(std::int64_t value);

  // The last byte appended; '\0' when there is none.
  char back() const { return text_.empty() ? '\0' : text_.back(); }
  std::size_t size() const { return text_.size(); }
  // All that was appended.
  std::string_view text() const { return text_; }

 private:
  Huge_String text_;
};
