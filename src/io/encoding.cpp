/*
 * Looks up character sets by name and turns bytes in them into UTF-8, whole or piece by piece.
 * Both ways first settle the byte order of UTF-16 and step over its mark, then hand the bytes to
 * convert(), which has one body on iconv and one on the Windows code pages. convert() reports a
 * bad byte relative to the bytes it was given, so its callers add back what they had skipped.
 */
#include "io/encoding.h"

#include "io/utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

namespace {

std::string upper(std::string_view name) {
  std::string out(name);
  // The lambda takes unsigned char because toupper is undefined for a negative char, which a byte
  // of 0x80 or above may be.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

std::string Encoding_Names_Said(std::string_view last) {
  // A name's stem and number: "windows-", 1250; a name without a number has none.
  const auto split = [](std::string_view name) {
    // For a name ending in a letter, such as "koi8-r", the number comes out empty. For one of
    // digits alone, npos + 1 wraps to 0 and the stem is empty.
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    return std::pair(name.substr(0, digits), name.substr(digits));
  };
  const auto follows = [&split](std::string_view a, std::string_view b) {
    const auto [stem_a, number_a] = split(a);
    const auto [stem_b, number_b] = split(b);
    // The tests for an empty number must come before stoul, which throws on one.
    return stem_a == stem_b && !number_a.empty() && !number_b.empty() &&
           std::stoul(std::string(number_b)) == std::stoul(std::string(number_a)) + 1;
  };
  std::vector<std::string> parts;
  const std::size_t n = std::size(ENCODINGS);
  for (std::size_t i = 0; i < n;) {
    // Stretches j to the end of the run that starts at i: from "windows-1250" it reaches
    // "windows-1258", and i goes on after it.
    std::size_t j = i;
    while (j + 1 < n && follows(ENCODINGS[j].name, ENCODINGS[j + 1].name)) ++j;
    parts.push_back(j >= i + 2
                        ? std::string(ENCODINGS[i].name) + " to " + std::string(ENCODINGS[j].name)
                        : std::string(ENCODINGS[i].name));
    // A run of just two is named as two separate parts, without "to".
    if (j == i + 1) parts.emplace_back(ENCODINGS[j].name);
    i = j + 1;
  }
  std::string said;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // With last "or", three parts read "a, b or c"; with ",", the final joint is a comma like the
    // others.
    said += (k == 0                                 ? ""
             : k + 1 == parts.size() && last != "," ? " " + std::string(last) + " "
                                                    : std::string(", ")) +
            parts[k];
  }
  return said;
}

const Encoding* Encoding_Find(std::string_view name) {
  const auto found = std::find_if(std::begin(ENCODINGS), std::end(ENCODINGS),
                                  [&](const Encoding& e) { return upper(e.name) == upper(name); });
  // The result points into ENCODINGS itself, so it stays valid for the whole run and is not to be
  // freed.
  return found == std::end(ENCODINGS) ? nullptr : found;
}

bool Encoding_Known(std::string_view name) {
  return Encoding_Find(name) != nullptr;
}

bool Encoding_Is_Utf16(std::string_view name) {
  return upper(name) == "UTF-16";
}

bool Encoding_Has_Utf16_Bom(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

#ifndef _WIN32
namespace {

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// bytes in the character set from (an iconv name) as UTF-8.
std::optional<std::string> convert(std::string_view bytes, const std::string& from,
                                   std::size_t& bad_offset) {
  const Converter converter("UTF-8", from.c_str());
  if (!converter.ok()) {
    bad_offset = 0;
    return std::nullopt;
  }
  // Each input byte takes at most three bytes of UTF-8 (and a UTF-16 pair four).
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());  // iconv's interface; it reads only
  std::size_t in_left = bytes.size();
  char* at = out.data();
  std::size_t out_left = out.size();
  // Only -1 is a failure; other results count characters converted irreversibly. On a bad or
  // incomplete sequence iconv leaves in at its start, which gives the offset.
  if (::iconv(converter.get(), &in, &in_left, &at, &out_left) == static_cast<std::size_t>(-1)) {
    bad_offset = static_cast<std::size_t>(in - bytes.data());
    return std::nullopt;
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace
#else
namespace {

// UTF-16 in the byte order named ("UTF-16LE", "UTF-16BE") as UTF-8; a lone
// surrogate or an odd last byte is refused at its offset, as iconv does.
std::optional<std::string> from_utf16(std::string_view bytes, bool big_endian,
                                      std::size_t& bad_offset) {
  // Reads two bytes, so the caller must first check that at + 2 is within bytes.
  const auto unit = [&](std::size_t at) {
    const auto high = static_cast<unsigned char>(bytes[at + (big_endian ? 0 : 1)]);
    const auto low = static_cast<unsigned char>(bytes[at + (big_endian ? 1 : 0)]);
    return static_cast<char32_t>(high << 8 | low);
  };
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    // Set before the checks, so a refusal below points at the start of the character, even when
    // its second half is at fault.
    bad_offset = at;
    if (at + 2 > bytes.size()) return std::nullopt;
    char32_t c = unit(at);
    std::size_t size = 2;
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 4 > bytes.size()) return std::nullopt;
      const char32_t second = unit(at + 2);
      if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (second - 0xDC00);
      size = 4;
    }
    Utf8_Append(out, c);
    at += size;
  }
  return out;
}

// bytes in the character set from (an upper-case name) as UTF-8, through the
// system's code pages.
std::optional<std::string> convert(std::string_view bytes, const std::string& from,
                                   std::size_t& bad_offset) {
  bad_offset = 0;
  // These two names are not in ENCODINGS, so they must be handled before the lookup.
  if (from == "UTF-16LE" || from == "UTF-16BE") {
    return from_utf16(bytes, from == "UTF-16BE", bad_offset);
  }
  const Encoding* encoding = Encoding_Find(from);
  if (encoding == nullptr) return std::nullopt;
  const UINT page = encoding->windows_page;
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  // Each byte must give exactly one UTF-16 unit. The check below relies on it to use an index in
  // wide as an offset in bytes; any other count is refused with offset 0.
  if (::MultiByteToWideChar(page, 0, bytes.data(), size, wide.data(), size) != size) {
    return std::nullopt;
  }
  // A byte a windows-125x page leaves without a character the system's table maps to the
  // control of its own number; iconv refuses it, and so is it refused here.
  if (page >= 1250 && page <= 1258) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
      if (wide[i] >= 0x80 && wide[i] <= 0x9F) {
        bad_offset = i;
        return std::nullopt;
      }
    }
  }
  const int length = static_cast<int>(wide.size());
  // One UTF-16 unit takes at most three bytes of UTF-8; the string is cut to the written length
  // below.
  std::string out(wide.size() * 3, '\0');
  const int wrote = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(),
                                          static_cast<int>(out.size()), nullptr, nullptr);
  if (wrote <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(wrote));
  return out;
}

}  // namespace
#endif

std::optional<std::string> Encoding_To_Utf8(std::string_view bytes, std::string_view name,
                                            std::size_t& bad_offset) {
  std::string from = upper(name);
  std::size_t skipped = 0;
  if (from == "UTF-16") {
    from = bytes.starts_with("\xFE\xFF") ? "UTF-16BE" : "UTF-16LE";
    if (Encoding_Has_Utf16_Bom(bytes)) skipped = 2;
    bytes.remove_prefix(skipped);
  }
  auto text = convert(bytes, from, bad_offset);
  // A fault at offset 4 after a two-byte mark is at 6 in the caller's bytes.
  if (!text) bad_offset += skipped;
  return text;
}

bool Encoding_Decode_Pieces(std::string_view bytes, std::string_view name, std::size_t piece,
                            std::size_t& bad_offset,
                            const std::function<bool(std::string_view)>& take) {
  std::string from = upper(name);
  std::size_t at = 0;
  if (from == "UTF-16") {
    from = bytes.starts_with("\xFE\xFF") ? "UTF-16BE" : "UTF-16LE";
    if (Encoding_Has_Utf16_Bom(bytes)) at = 2;
  }
  // Also true for "UTF-16LE" or "UTF-16BE" given directly, though no mark is skipped for those.
  const bool utf16 = from.starts_with("UTF-16");
  while (at < bytes.size()) {
    // At least 4 bytes, so that a piece still holds a whole unit after the cuts below and at moves
    // on in every round.
    std::size_t end = std::min(bytes.size(), at + std::max<std::size_t>(piece, 4));
    if (utf16 && end < bytes.size()) {
      // Drops an odd byte, so that the piece ends between units. The last piece is not trimmed: an
      // odd byte or a lone high half there reaches convert() and is refused.
      end -= (end - at) % 2;
      // Never between the two halves of a surrogate pair: the high half waits for the next piece.
      const auto high = static_cast<unsigned char>(bytes[from == "UTF-16BE" ? end - 2 : end - 1]);
      if (high >= 0xD8 && high <= 0xDB) end -= 2;
    }
    const auto text = convert(bytes.substr(at, end - at), from, bad_offset);
    if (!text) {
      bad_offset += at;
      return false;
    }
    // A stop asked for by take also returns true, so the result alone does not tell the caller
    // whether all the text was delivered.
    if (!take(*text)) return true;
    at = end;
  }
  return true;
}
