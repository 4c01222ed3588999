#include "marks/rules.h"

#include <algorithm>

#include "io/utf8.h"

Rules_Text Rules_Fit_Text(std::string_view text, std::size_t field_size) {
  Rules_Text fitted;
  if (text.empty()) {
    fitted.empty = true;
    fitted.text = " ";
    return fitted;
  }
  fitted.text.assign(text);
  fitted.line_break = fitted.text.find_first_of("\r\n") != std::string::npos;
  std::replace_if(
      fitted.text.begin(), fitted.text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  const std::size_t length = Utf8_Fit(fitted.text, field_size - 1);
  fitted.cut = length < fitted.text.size();
  fitted.text.resize(length);
  return fitted;
}
