// encoding.h - text in another character set, turned into UTF-8 by the system.
//
// Spreadsheets save CSV in the system's code page (Windows-1252 in western
// Europe) or as UTF-16 ("Unicode text"). The system's converter (iconv)
// turns such text into UTF-8; no table of our own is kept.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A character set a user may name: the single-byte code pages spreadsheets
// save in, and UTF-16; with the number of its Windows code page.
struct Encoding {
  std::string_view name;  // as the user names it, and iconv knows it
  unsigned windows_page;
};

inline constexpr Encoding ENCODINGS[] = {
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"iso-8859-1", 28591},  {"iso-8859-2", 28592},  {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},  {"iso-8859-5", 28595},  {"iso-8859-6", 28596},  {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},  {"iso-8859-9", 28599},  {"iso-8859-13", 28603}, {"iso-8859-15", 28605},
    {"koi8-r", 20866},      {"koi8-u", 21866},      {"macintosh", 10000},   {"utf-16", 1200},
};

// The names of ENCODINGS as a reader takes them in, a run of numbered ones
// as its first "to" its last ("windows-1250 to windows-1258"), the last two
// joined by last ("or", or "," for a plain list).
std::string Encoding_Names_Said(std::string_view last);

// The set of that name (any case); null when there is none.
const Encoding* Encoding_Find(std::string_view name);

// True when name names one of ENCODINGS (any case).
bool Encoding_Known(std::string_view name);

// The bytes, in the character set named, as UTF-8. A UTF-16 text tells its
// byte order by its byte-order mark (little-endian without one). nullopt
// when a byte sequence has no character in that set; bad_offset is then
// the offset of the first such byte in bytes.
std::optional<std::string> Encoding_To_Utf8(std::string_view bytes, std::string_view name,
                                            std::size_t& bad_offset);

// The same piece by piece, so that a large text is never held twice: about
// piece bytes (at least 4) at a time, never splitting a character, each
// piece's UTF-8 given to take in order; take returns false to stop. False
// when a byte sequence has no character in that set; bad_offset is then the
// offset of the first such byte in bytes.
bool Encoding_Decode_Pieces(std::string_view bytes, std::string_view name, std::size_t piece,
                            std::size_t& bad_offset,
                            const std::function<bool(std::string_view)>& take);

// True when name (any case) names UTF-16.
bool Encoding_Is_Utf16(std::string_view name);

// Whether bytes start with a UTF-16 byte-order mark.
bool Encoding_Has_Utf16_Bom(std::string_view bytes);
