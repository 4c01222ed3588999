// text_encoding.h - which character set a CSV is in, when nobody says.
//
// Spreadsheets save CSV in the code page of the user's language. A text
// that is not UTF-8 is given to a detector made for the job (uchardet),
// and read in what it finds, with a note that says so; a byte-order mark
// says more than any name given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct Import_Encoding {
  std::string name;                  // an ENCODINGS name; empty for UTF-8
  std::optional<std::string> note;   // what was chosen and why, when the user should know
  std::optional<std::string> error;  // why the bytes cannot be read, when they cannot
};

// The character set to read bytes in: a byte-order mark's (UTF-16, or
// UTF-8), else the one given, else UTF-8 when the bytes are UTF-8, else the
// one the detector finds (a Windows code page rather than the ISO-8859 set
// of its script when bytes 0x80 to 0x9F are there, which are letters in the
// one and controls in the other). An error when the detector finds nothing
// this command reads.
Import_Encoding Import_Choose_Encoding(std::string_view bytes, std::string_view given);

// The bytes of a text saved as UTF-16 or UTF-32 with its byte-order mark,
// as UTF-8 that keeps the mark (so an XML reader takes it as UTF-8 whatever
// its declaration says); nullopt for any other text, and for one holding a
// sequence that is no character. With most, only about the first most bytes
// are read (never half a character), enough to tell a file's kind.
std::optional<std::string> Import_Unicode_Text(std::string_view bytes,
                                               std::size_t most = std::string_view::npos);
