#include "marks/rules.h"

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
    // A line break is one blank, whether a spreadsheet wrote it as CR LF, LF or CR.
    scratch.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if (!crlf) scratch += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    fitted.text = scratch;
  }
  const std::size_t length = Utf8_Fit(fitted.text, field_size - 1);
  fitted.cut = length < fitted.text.size();
  fitted.text = fitted.text.substr(0, length);
  return fitted;
}
