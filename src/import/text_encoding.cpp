#include "import/text_encoding.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "io/console.h"
#include "io/encoding.h"
#include "io/utf8.h"

namespace {

// What the detector reads: enough for a spreadsheet's character set, quick on any file.
constexpr std::size_t kSample = std::size_t{1} << 20;

// The detector's answer for the bytes, upper case as it gives it; empty when it has none.
std::string detected(std::string_view bytes) {
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
      uchardet_new(), &uchardet_delete);
  if (!detector) return "";
  const std::string_view sample = bytes.substr(0, kSample);
  if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return "";
  uchardet_data_end(detector.get());
  const char* charset = uchardet_get_charset(detector.get());
  return charset == nullptr ? "" : charset;
}

// The name this command reads the detector's answer as: a Windows code page
// for an ISO-8859 set when bytes 0x80 to 0x9F stand in the text, as browsers
// read such labels; empty when it reads no such set.
std::string readable(const std::string& charset, std::string_view bytes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kWindowsOf{{
      {"ISO-8859-1", "windows-1252"},
      {"ISO-8859-15", "windows-1252"},
      {"ISO-8859-2", "windows-1250"},
      {"ISO-8859-5", "windows-1251"},
      {"ISO-8859-7", "windows-1253"},
      {"ISO-8859-9", "windows-1254"},
      {"ISO-8859-8", "windows-1255"},
      {"ISO-8859-13", "windows-1257"},
  }};
  const bool c1 = std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  });
  for (const auto& [iso, windows] : kWindowsOf) {
    if (charset == iso && c1) return std::string(windows);
  }
  if (charset.starts_with("UTF-16")) return "utf-16";
  const Encoding* known = Encoding_Find(charset);
  return known == nullptr ? "" : std::string(known->name);
}

// The first line after the header that holds a byte beyond ASCII, read in
// encoding: the user's own names, to judge the choice by.
std::string sample_line(std::string_view bytes, const std::string& encoding) {
  std::size_t start = bytes.find('\n');
  while (start != std::string_view::npos && start + 1 < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', start + 1), bytes.size());
    std::string_view line = bytes.substr(start + 1, end - start - 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; })) {
      std::size_t bad = 0;
      const auto text =
          Encoding_To_Utf8(line.substr(0, std::min<std::size_t>(line.size(), 240)), encoding, bad);
      return text ? *text : "";
    }
    start = end;
  }
  return "";
}

}  // namespace

Import_Encoding Import_Choose_Encoding(std::string_view bytes, std::string_view given) {
  const std::string named(given);
  if (Encoding_Has_Utf16_Bom(bytes) || bytes.starts_with("\xEF\xBB\xBF")) {
    const std::string found = Encoding_Has_Utf16_Bom(bytes) ? "utf-16" : "";
    if (given.empty() || (Encoding_Is_Utf16(given) && !found.empty())) return {found, {}, {}};
    return {found,
            "the file starts with the byte-order mark of " +
                std::string(found.empty() ? "UTF-8" : "UTF-16") + ": read as that, not as " + named,
            {}};
  }
  if (!given.empty()) return {named, {}, {}};
  if (Utf8_Valid(bytes)) return {"", {}, {}};
  const std::string charset = detected(bytes);
  const std::string name = readable(charset, bytes);
  if (name.empty()) {
    return {"",
            {},
            "the file is not UTF-8" +
                (charset.empty() || charset == "ASCII" || charset == "UTF-8"
                     ? std::string(", and its character set was not recognised")
                     : ", and looks like " + charset + ", which is not read here") +
                ": save the CSV as \"CSV UTF-8\", or name its character set with --encoding "
                "(windows-1252 for most spreadsheets in western Europe)"};
  }
  const std::string line = sample_line(bytes, name);
  return {name,
          "not UTF-8: read as " + name + ", the character set its bytes suggest" +
              (line.empty() ? std::string() : "; a line reads " + Console_Quote(line)) +
              "; if the names look wrong, name the right set with --encoding",
          {}};
}

std::optional<std::string> Import_Unicode_Text(std::string_view bytes, std::size_t most) {
  const bool little32 = bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4));
  if (little32 || bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    // UTF-32, which no system converter on every platform reads: four bytes a character.
    bytes = bytes.substr(0, std::min(bytes.size(), most - most % 4));
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
      char32_t c = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[at + (little32 ? 3 - k : k)]);
        c = (c << 8) | byte;
      }
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
      Utf8_Append(text, c);
    }
    return text;
  }
  if (!Encoding_Has_Utf16_Bom(bytes)) return std::nullopt;
  std::size_t bad = 0;
  std::optional<std::string> text;
  if (most >= bytes.size()) {
    text = Encoding_To_Utf8(bytes, "utf-16", bad);
  } else if (!Encoding_Decode_Pieces(bytes, "utf-16", most, bad, [&text](std::string_view piece) {
               text = std::string(piece);
               return false;  // the first piece is all that was asked for
             })) {
    return std::nullopt;
  }
  if (text) text->insert(0, "\xEF\xBB\xBF");
  return text;
}
