// The descriptor owner and the write loop, the same on every system but for
// the calls that close and write.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include "io/syscalls.h"
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "io/tempfile.h"

namespace {

#ifdef _WIN32
void close_descriptor(int fd) {
  ::_close(fd);
}

long write_some(int fd, const std::byte* data, std::size_t size) {
  // The count is cut to INT_MAX because _write takes an unsigned count but returns an int;
  // File_Write_All's loop sends whatever is left over.
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
#else
void close_descriptor(int fd) {
  ::close(fd);
}

long write_some(int fd, const std::byte* data, std::size_t size) {
  return Sys_Write(fd, data, size);
}
#endif

}  // namespace

File_Descriptor::~File_Descriptor() {
  if (fd_ >= 0) close_descriptor(fd_);
}

File_Descriptor& File_Descriptor::operator=(File_Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close_descriptor(fd_);
    // Leaving -1 in other keeps its destructor from closing the descriptor that now belongs here.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool File_Write_All(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const long wrote = write_some(fd, bytes.data(), bytes.size());
    // A signal came before any byte was written, so the same bytes are tried again.
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so the caller would otherwise read a stale one.
    if (wrote == 0) errno = EIO;
    if (wrote <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return true;
}
