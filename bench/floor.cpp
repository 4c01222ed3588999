// qrlfs-floor - the least any converter to this format does, as a yardstick:
// read the description whole, fill a table the size of the largest mark file,
// and write it durably (temporary file, fsync, rename). No parsing at all.
//
//   qrlfs-floor DESCRIPTION        writes DESCRIPTION.qrl
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {
char table[32 + 263 * 8160];  // the largest mark file
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (text.empty()) return 1;
  for (std::size_t i = 0; i < sizeof table; i += 64) table[i] = text[i % text.size()];
  const std::string out = std::string(argv[1]) + ".qrl", tmp = out + ".tmp";
  const int fd = ::open(tmp.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, table, sizeof table) != static_cast<ssize_t>(sizeof table) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0) {
    return 1;
  }
  return 0;
}
