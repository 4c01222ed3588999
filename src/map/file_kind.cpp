#include "map/file_kind.h"

#include <algorithm>
#include <cstddef>

namespace {

// True when the first bytes of a file look like UTF-16: a byte-order mark, or
// NULs in most odd or most even places and hardly any in the others.
bool looks_like_utf16(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
  std::size_t odd_nuls = 0, even_nuls = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0') ++(i % 2 ? odd_nuls : even_nuls);
  }
  return head.size() >= 16 && std::max(odd_nuls, even_nuls) * 4 >= head.size() &&
         std::min(odd_nuls, even_nuls) * 8 < std::max(odd_nuls, even_nuls);
}

// True when more than a tenth of the first bytes are control bytes other than line ends and tabs.
bool looks_binary(std::string_view head) {
  const auto control = std::count_if(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\r' && c != '\n';
  });
  return static_cast<std::size_t>(control) * 10 > head.size();
}

}  // namespace

std::optional<std::string> Map_Not_A_Description(std::string_view bytes) {
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return std::string(bytes.empty() ? "the file is empty" : "the file holds only blank lines") +
           ": a description starts with [MapInfo], B=1 and GeoMark=1, then one [GeoMarkN] "
           "section a mark (see the example harbour.ini)";
  }
  if (bytes.starts_with("QRLFS")) {
    return std::string(
        "this is a mark file (it starts with \"QRLFS\"), not a description; "
        "qrlfs-dump --format ini turns a mark file back into a description");
  }
  const std::string_view head = bytes.substr(0, 512);
  if (looks_like_utf16(head)) {
    return std::string(
        "the file is UTF-16 text (as Windows saves \"Unicode\"): save it as UTF-8 "
        "and convert again");
  }
  if (looks_binary(head)) {
    return std::string("the file is binary data, not a description (a text file in INI form)");
  }
  if (bytes.find('\n') == std::string_view::npos && bytes.find('\r') != bytes.rfind('\r')) {
    return std::string(
        "the lines end in CR alone, so the whole file reads as one line: save it "
        "with LF or CRLF line ends and convert again");
  }
  return std::nullopt;
}
