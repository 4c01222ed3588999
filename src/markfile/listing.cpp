#include "markfile/listing.h"

std::string QRLFS_Listing(std::span<const QRLFS_Mark> marks) {
  std::string out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const QRLFS_Mark& m = marks[i];
    out += "Num=" + std::to_string(i) + "    X=" + std::to_string(m.X) +
           "      Y=" + std::to_string(m.Y) + "\nName=";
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
  const std::string text = QRLFS_Listing(marks);
  return File_Replace(output, {std::as_bytes(std::span(text))}, "the listing", links);
}
