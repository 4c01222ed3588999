// qrlfs - converts a map description into a mark file.
//
//   qrlfs <ini>
//
// Reads the description, reports the map name and the number of marks,
// writes the mark file <ini>.qrl beside it and reads its first mark back.
// Exit status: 0 on success; 1 when the description cannot be opened or
// lacks its switches (the usage text is printed), or the mark file cannot be
// written or read back; 2 without an argument.
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "map.h"
#include "qrlfs_file.h"

namespace {

// Writes text as data: a '%' in a path or a name is printed as it stands.
void put(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The whole command; main only catches what the library throws.
int convert(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: qrlfs <ini>\n", stderr);
    return 2;
  }
  const std::string description = argv[1];

  put("Quarlo FileSystem Convert System v0.1\n");
  put("Reading " + description + "\n");
  std::vector<std::string> diagnostics;
  Load_Map_IniFile(description, &diagnostics);
  std::fflush(stdout);
  for (const std::string& line : diagnostics) std::fputs((line + "\n").c_str(), stderr);
  if (onError) {
    put("QRLFS Convert System v0.1\nQRLFS <ini>\n");
    return 1;
  }
  put("Map Name=");
  put(field_text(MyMap.MapName));
  put("\n");
  put("Number of GeoMark=" + std::to_string(MAP_GeoMark_ID + 1) + "\n");

  const std::string output = description + ".qrl";
  if (!Write_QRLFS(output)) return 1;
  put("Done!\n");
  std::array<char, 32> name{}, tel{};
  std::array<char, 192> info{};
  if (!Read_Custom_QRLFS(output, 0, name, std::span(tel).first<31>(), info)) {
    std::fflush(stdout);
    std::fputs((output + ": error: cannot read mark 0 back\n").c_str(), stderr);
    return 1;
  }
  put("\nName=");
  put(field_text(name));
  put("\nTel=");
  put(field_text(tel));
  put("\nInfo=");
  put(field_text(info));
  put("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The standard library reports running out of memory by throwing: say so
  // rather than abort.
  try {
    return convert(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qrlfs: error: %s\n", e.what());
    return 1;
  }
}
