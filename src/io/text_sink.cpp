#include "io/text_sink.h"

#include <array>
#include <charconv>

void Text_Sink::append_integer(std::int64_t value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  text_.append(digits.data(), end);
}
