#include "marks/rules.h"

#include <algorithm>

#include "io/utf8.h"

Rules_Text Rules_Fit_Text(std::string_view text, std::size_t field_size, std::string& scratch) {
  Rules_Text fitted;
  if (text.empty()) {
    fitted.empty = true;
    fitted.text = " ";
    return fitted;
  }
  fitted.text = text;
  if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
    fitted.line_break = true;
    scratch.assign(text);
    std::replace_if(
        scratch.begin(), scratch.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    fitted.text = scratch;
  }
  const std::size_t length = Utf8_Fit(fitted.text, field_size - 1);
  fitted.cut = length < fitted.text.size();
  fitted.text = fitted.text.substr(0, length);
  return fitted;
}
