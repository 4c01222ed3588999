// text_sink.h - the text a writer appends to, owned by its caller.
//
// Every writer (exports, the listing, the diff) appends to a sink its caller
// made and reads nothing back but the last byte; what the text is held in,
// and which kind of memory holds it, is the sink's concern alone: a text of
// megabytes lies in huge pages (io/huge_pages.h), a short one on the heap.
// A sink made with a drain holds no more than a piece: each time a piece is
// full it goes to the drain (a file being written), so that a long text is
// never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "io/huge_pages.h"

class Text_Sink {
 public:
  // Takes a piece of the text; false once it can take no more (errno set).
  using Drain = std::function<bool(std::string_view)>;

  Text_Sink() = default;
  explicit Text_Sink(Drain drain);
  Text_Sink(const Text_Sink&) = delete;
  Text_Sink& operator=(const Text_Sink&) = delete;

  // The writer's estimate of how much more it will append, so that the
  // memory is taken once rather than grown in steps.
  void expect(std::size_t more);

  Text_Sink& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  Text_Sink& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void push_back(char c) {
    text_.push_back(c);
    if (text_.size() >= kPiece && drain_) pass();
  }
  void append(std::string_view text) {
    text_.append(text);
    if (text_.size() >= kPiece && drain_) pass();
  }
  void append(std::size_t count, char c) {
    text_.append(count, c);
    if (text_.size() >= kPiece && drain_) pass();
  }
  // A whole number in decimal.
  void append_integer(std::int64_t value);

  // The last byte appended; '\0' when there is none.
  char back() const { return text_.empty() ? last_ : text_.back(); }
  // How many bytes were appended in all.
  std::size_t size() const { return passed_ + text_.size(); }
  // All that was appended, for a sink without a drain.
  std::string_view text() const { return text_; }

  // Hands what is left to the drain; false (errno set) when the drain
  // failed to take any piece. A sink without a drain is always done.
  bool finish();

 private:
  // What a draining sink holds at most before it hands the text on.
  static constexpr std::size_t kPiece = std::size_t{128} << 10;
  void pass();

  Huge_String text_;
  Drain drain_;
  std::size_t passed_ = 0;  // bytes handed to the drain
  char last_ = '\0';        // the last of them
  bool failed_ = false;
  int error_ = 0;  // errno of the drain's failure
};
