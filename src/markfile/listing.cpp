#include "markfile/listing.h"

#include <cstdint>

Huge_String QRLFS_Listing(std::span<const QRLFS_Mark> marks) {
  Huge_String out;
  out.reserve(marks.size() * (QRLFS_RECORD_SIZE + 64));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += "Num=";
    Huge_Append_Integer(out, static_cast<std::int64_t>(i));
    out += "    X=";
    Huge_Append_Integer(out, m.X);
    out += "      Y=";
    Huge_Append_Integer(out, m.Y);
    out += "\nName=";
    out += Map_Field_Text(m.Name);
    out += "\nTel=";
    out += Map_Field_Text(m.Tel);
    out += "\nInfo=";
    out += Map_Field_Text(m.Info);
    out += "\n\n";
  }
  return out;
}

std::optional<Replace_Failure> QRLFS_Write_Listing(
    std::span<const QRLFS_Mark> marks, const std::filesystem::path& output, Links links,
    const std::function<void(std::string_view)>& print) {
  if (!marks.empty()) print("Read Size " + std::to_string(marks.size()) + "\n");
  const Huge_String text = QRLFS_Listing(marks);
  return File_Replace(output, {std::as_bytes(std::span(text))}, "the listing", links);
}
