#include "io/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::vector<Sys_Fault> faults;
std::vector<unsigned> calls;  // calls of each fault's call since it was set
std::array<unsigned, static_cast<std::size_t>(Sys_Call::fsync_dir) + 1> made{};  // of each call

// Counts a call of call; the fault it meets, if any.
const Sys_Fault* fault_of(Sys_Call call) {
  ++made[static_cast<std::size_t>(call)];
  for (std::size_t f = 0; f < faults.size(); ++f) {
    if (faults[f].call == call && ++calls[f] == faults[f].nth) return &faults[f];
  }
  return nullptr;
}

// Makes the call, or fails it with the fault's errno; a fault's signal is
// raised once the call is made (a blocked signal waits, as a real one would).
template <class Call>
auto make(Sys_Call call, Call real) -> decltype(real()) {
  const Sys_Fault* fault = fault_of(call);
  if (fault != nullptr && fault->signal == 0) {
    errno = fault->error;
    return -1;
  }
  const auto result = real();
  if (fault != nullptr) {
    const int error = errno;
    std::raise(fault->signal);
    errno = error;
  }
  return result;
}

}  // namespace

void Sys_Set_Faults(std::vector<Sys_Fault> new_faults) {
  faults = std::move(new_faults);
  calls.assign(faults.size(), 0);
  made.fill(0);
}

unsigned Sys_Calls_Made(Sys_Call call) {
  return made[static_cast<std::size_t>(call)];
}

int Sys_Open_Unnamed(const char* dir, mode_t mode) {
  return make(Sys_Call::open_unnamed,
              [&] { return ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
}

int Sys_Open_Named(char* pattern, int suffix_length) {
  return make(Sys_Call::open_named, [&] { return ::mkostemps(pattern, suffix_length, O_CLOEXEC); });
}

int Sys_Fchmod(int fd, mode_t mode) {
  return make(Sys_Call::fchmod, [&] { return ::fchmod(fd, mode); });
}

ssize_t Sys_Write(int fd, const void* data, std::size_t size) {
  return make(Sys_Call::write, [&] { return ::write(fd, data, size); });
}

int Sys_Fsync(int fd) {
  return make(Sys_Call::fsync, [&] { return ::fsync(fd); });
}

int Sys_Linkat(const char* from, const char* to) {
  return make(Sys_Call::linkat,
              [&] { return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW); });
}

int Sys_Rename(const char* from, const char* to) {
  return make(Sys_Call::rename, [&] { return std::rename(from, to); });
}

int Sys_Unlink(const char* path) {
  return make(Sys_Call::unlink, [&] { return ::unlink(path); });
}

int Sys_Fsync_Dir(const char* dir) {
  return make(Sys_Call::fsync_dir, [&] {
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
  });
}
