#include "io/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <utility>

#include "io/syscalls.h"
#include "io/tempfile_names.h"

namespace {

// The named temporary file that exists right now, if any, for the signal handler.
std::atomic<const char*> registered_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_and_die(int signal) {
  if (const char* name = registered_name.load()) ::unlink(name);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Blocks SIGINT, SIGTERM and SIGHUP for as long as it lives, keeping errno.
class Signals_Blocked {
 public:
  Signals_Blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~Signals_Blocked() {
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
    errno = error;
  }
  Signals_Blocked(const Signals_Blocked&) = delete;
  Signals_Blocked& operator=(const Signals_Blocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

void Temp_File_Install_Handlers() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

File File_Descriptor::read_stream() const {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  File stream = File_Open("/proc/self/fd/" + std::to_string(fd_), "rb");
  if (stream && at > 0 && ::fseeko(stream.get(), at, SEEK_SET) != 0) return File();
  return stream;
}

Temp_File::~Temp_File() {
  remove_name();
  if (fd_ >= 0) ::close(fd_);
}

bool Temp_File::create(const std::filesystem::path& dir) {
  dir_ = dir;
  Temp_Sweep(dir);
  fd_ = Sys_Open_Unnamed(dir.c_str(), 0600);
  if (fd_ >= 0) return true;
  // Where the file system or the kernel refuses an unnamed file, a hidden named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT &&
      errno != EPERM) {
    return false;
  }
  std::string pattern = Temp_Name_Pattern(dir);
  const Signals_Blocked blocked;
  fd_ = Sys_Open_Named(pattern.data());
  if (fd_ < 0) return false;
  name_ = std::move(pattern);
  registered_name.store(name_.c_str());
  return true;
}

bool Temp_File::set_mode(mode_t mode) {
  if (Sys_Fchmod(fd_, mode & 0777) == 0) return true;
  // A file system that cannot hold a mode (FAT, exFAT) refuses it: the file is written all the
  // same.
  return errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
}

bool Temp_File::write(std::span<const std::byte> bytes) {
  return File_Write_All(fd_, bytes);
}

bool Temp_File::flush() {
  if (Sys_Fsync(fd_) != 0) return false;
  if (!name_.empty()) return true;
  // Only from the link to the rename can a SIGKILL leave the file behind.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = Temp_Name(dir_).string();
    const Signals_Blocked blocked;
    if (Sys_Linkat(proc.c_str(), candidate.c_str()) == 0) {
      name_ = std::move(candidate);
      registered_name.store(name_.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool Temp_File::commit(const std::filesystem::path& target) {
  const int fd = fd_;
  fd_ = -1;
  // A delayed write error shows at the close.
  if (::close(fd) != 0 || Sys_Rename(name_.c_str(), target.c_str()) != 0) return false;
  registered_name.store(nullptr);
  name_.clear();
  // Makes the rename survive a power cut; failing here loses nothing already written.
  Sys_Fsync_Dir(dir_.c_str());
  return true;
}

File_Descriptor Temp_File::reader() const {
  return File_Descriptor(
      ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC));
}

void Temp_File::remove_name() {
  if (name_.empty()) return;
  const int error = errno;
  Sys_Unlink(name_.c_str());
  registered_name.store(nullptr);
  name_.clear();
  errno = error;
}
