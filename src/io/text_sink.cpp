/*
 * Gathers appended text and, given a drain, passes it on in pieces; finish must come last to hand
 * over the remainder.
 */
#include "io/text_sink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

Text_Sink::Text_Sink(Drain drain) : drain_(std::move(drain)) {}

void Text_Sink::expect(std::size_t more) {
  text_.reserve(text_.size() + (drain_ ? std::min(more, kPiece) : more));
}

void Text_Sink::append_integer(std::int64_t value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void Text_Sink::pass() {
  if (text_.empty()) return;
  // After a failure the rest is dropped: it could not reach the file.
  if (!failed_ && !drain_(text_)) {
    failed_ = true;
    error_ = errno;
  }
  // Dropped text counts too, so size() and back() still cover everything appended.
  passed_ += text_.size();
  last_ = text_.back();
  text_.clear();
}

bool Text_Sink::finish() {
  if (!drain_) return true;
  pass();
  // The drain may have failed many appends ago, so the errno saved then is restored.
  errno = error_;
  return !failed_;
}
