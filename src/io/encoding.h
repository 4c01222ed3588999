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

// The character sets a user may name, as they are named.
inline constexpr std::string_view ENCODING_NAMES[] = {"windows-1252", "iso-8859-1", "iso-8859-15",
                                                      "utf-16"};

// True when name is one of ENCODING_NAMES (case as written there, or upper case).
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
