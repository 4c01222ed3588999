/*
 * Builds the whole listing in memory and hands it to File_Replace in one piece; an empty Marks
 * gives an empty listing.
 */
#include "markfile/listing.h"

#include <cstdint>

void QRLFS_Listing(const Marks& marks, Text_Sink& out) {
  // Labels, numbers and line ends take at most 63 bytes a mark (a four-digit index, eleven
  // characters a coordinate), so this figure is never below what the loop appends.
  out.expect(marks.count() * (QRLFS_RECORD_SIZE + 64));
  for (std::size_t i = 0; i < marks.count(); ++i) {
    const Mark_Coord& at = marks.coords()[i];
    const Mark_Text& m = marks.texts()[i];
    out += "Num=";
    out.append_integer(static_cast<std::int64_t>(i));
    out += "    X=";
    out.append_integer(at.X);
    out += "      Y=";
    out.append_integer(at.Y);
    out += "\nName=";
    out += Mark_Field_Text(m.Name);
    out += "\nTel=";
    out += Mark_Field_Text(m.Tel);
    out += "\nInfo=";
    out += Mark_Field_Text(m.Info);
    out += "\n\n";
  }
}

std::optional<Replace_Failure> QRLFS_Write_Listing(
    const Marks& marks, const std::filesystem::path& output, Links links,
    const std::function<void(std::string_view)>& print) {
  if (!(marks.count() == 0)) print("Read Size " + std::to_string(marks.count()) + "\n");
  Text_Sink text;
  QRLFS_Listing(marks, text);
  return File_Replace(output, {std::as_bytes(std::span(text.text()))}, "the listing", links);
}
