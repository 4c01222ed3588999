#include "io/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::vector<Sys_Fault> faults;
std::vector<unsigned> calls;  // calls of each fault's call since it was set

// True, with errno set, when this call of call is one to fail.
bool fails(Sys_Call call) {
  for (std::size_t f = 0; f < faults.size(); ++f) {
    if (faults[f].call == call && ++calls[f] == faults[f].nth) {
      errno = faults[f].error;
      return true;
    }
  }
  return false;
}

}  // namespace

void Sys_Set_Faults(std::vector<Sys_Fault> new_faults) {
  faults = std::move(new_faults);
  calls.assign(faults.size(), 0);
}

int Sys_Open_Unnamed(const char* dir, mode_t mode) {
  if (fails(Sys_Call::open_unnamed)) return -1;
  return ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int Sys_Open_Named(char* pattern) {
  if (fails(Sys_Call::open_named)) return -1;
  return ::mkostemp(pattern, O_CLOEXEC);
}

int Sys_Fchmod(int fd, mode_t mode) {
  if (fails(Sys_Call::fchmod)) return -1;
  return ::fchmod(fd, mode);
}

ssize_t Sys_Write(int fd, const void* data, std::size_t size) {
  if (fails(Sys_Call::write)) return -1;
  return ::write(fd, data, size);
}

int Sys_Fsync(int fd) {
  if (fails(Sys_Call::fsync)) return -1;
  return ::fsync(fd);
}

int Sys_Linkat(const char* from, const char* to) {
  if (fails(Sys_Call::linkat)) return -1;
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int Sys_Rename(const char* from, const char* to) {
  if (fails(Sys_Call::rename)) return -1;
  return std::rename(from, to);
}

int Sys_Unlink(const char* path) {
  if (fails(Sys_Call::unlink)) return -1;
  return ::unlink(path);
}

int Sys_Fsync_Dir(const char* dir) {
  if (fails(Sys_Call::fsync_dir)) return -1;
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}
