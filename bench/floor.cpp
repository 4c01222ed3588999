// qrlfs-floor - the least any converter to this format does, as a yardstick:
// read the description whole into huge-page memory, fill the image of the
// largest mark file there, and write it durably (temporary file, fsync,
// rename). No parsing at all.
//
//   qrlfs-floor DESCRIPTION        writes DESCRIPTION.qrl
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "io/huge_pages.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int in = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) return 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  const Huge_Buffer text(size + 1);
  if (::read(in, text.data(), size) != static_cast<ssize_t>(size) || size == 0) return 1;
  ::close(in);
  constexpr std::size_t kImage = 32 + 263 * 8160;  // the largest mark file
  const Huge_Buffer image(kImage);
  for (std::size_t i = 0; i < kImage; i += 64) image.data()[i] = text.data()[i % size];
  const std::string out = std::string(argv[1]) + ".qrl", tmp = out + ".tmp";
  const int fd = ::open(tmp.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, image.data(), kImage) != static_cast<ssize_t>(kImage) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0) {
    return 1;
  }
  return 0;
}
