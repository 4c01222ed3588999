// qrlfs-peer - an ordinary one-pass converter to the same mark file, built
// on the most-used C INI library (inih), made durable the same way as qrlfs:
// temporary file, fsync, rename. The benchmark's yardstick for "a converter
// written the usual way"; it checks nothing and reports nothing.
//
//   qrlfs-peer DESCRIPTION        writes DESCRIPTION.qrl
#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMax = 8160;
struct Coord {
  std::int32_t x, y;
};
struct Text {
  char name[32], tel[31], info[192];
};
Coord coords[kMax];
Text texts[kMax];
unsigned char seen[kMax];  // bit 0 X, 1 Y, 2 Name, 3 Info, 4 Tel

int handler(void*, const char* section, const char* key, const char* value) {
  if (std::strncmp(section, "GeoMark", 7) != 0) return 1;
  const int i = std::atoi(section + 7);
  if (i < 0 || i >= kMax) return 1;
  const auto copy = [value](char* field, std::size_t size) {
    std::strncpy(field, value, size - 1);
  };
  if (std::strcmp(key, "X") == 0) {
    coords[i].x = std::atoi(value), seen[i] |= 1;
  } else if (std::strcmp(key, "Y") == 0) {
    coords[i].y = std::atoi(value), seen[i] |= 2;
  } else if (std::strcmp(key, "Name") == 0) {
    copy(texts[i].name, sizeof texts[i].name), seen[i] |= 4;
  } else if (std::strcmp(key, "Info") == 0) {
    copy(texts[i].info, sizeof texts[i].info), seen[i] |= 8;
  } else if (std::strcmp(key, "Tel") == 0) {
    copy(texts[i].tel, sizeof texts[i].tel), seen[i] |= 16;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || ini_parse(argv[1], handler, nullptr) < 0) return 1;
  int n = 1;
  while (n < kMax && seen[n] == 31) ++n;
  unsigned char head[32] = {'Q', 'R', 'L', 'F', 'S'};
  for (int b = 0; b < 8; ++b)
    head[16 + b] = static_cast<unsigned char>(static_cast<std::uint64_t>(n) >> (8 * b));
  const std::string out = std::string(argv[1]) + ".qrl", tmp = out + ".tmp";
  const int fd = ::open(tmp.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  const auto all = [fd](const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
  };
  if (fd < 0 || !all(head, sizeof head) ||
      !all(coords, sizeof(Coord) * static_cast<std::size_t>(n)) ||
      !all(texts, sizeof(Text) * static_cast<std::size_t>(n)) || ::fsync(fd) != 0 ||
      ::close(fd) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0) {
    return 1;
  }
  return 0;
}
