#include "io/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <random>
#include <string_view>
#include <system_error>

namespace {

// The named temporary file that exists right now, if any, for the signal handler.
std::atomic<const char*> pending_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_and_die(int signal) {
  if (const char* name = pending_name.load()) ::unlink(name);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes and reports whether the close succeeded (a delayed write error shows here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Registers name for the signal handler for as long as it lives.
class Pending_Name {
 public:
  explicit Pending_Name(const std::string& name) { pending_name.store(name.c_str()); }
  ~Pending_Name() { pending_name.store(nullptr); }
  Pending_Name(const Pending_Name&) = delete;
  Pending_Name& operator=(const Pending_Name&) = delete;
};

// Follows symlinks at path to the file they lead to (which need not exist).
std::filesystem::path resolve(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// The mode for the new file: the old file's bits, or 0666 less the umask.
mode_t new_file_mode(const std::filesystem::path& target) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    return static_cast<mode_t>(old.st_mode & 07777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool write_all(int fd, std::initializer_list<std::span<const std::byte>> parts) {
  for (auto part : parts) {
    while (!part.empty()) {
      const ssize_t wrote = ::write(fd, part.data(), part.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      part = part.subspan(static_cast<std::size_t>(wrote));
    }
  }
  return true;
}

// A fresh hidden name in dir; random, so that two runs never pick the same.
std::string temporary_name(const std::filesystem::path& dir) {
  static std::mt19937_64 rng{std::random_device{}()};
  static constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".qrlfs-";
  for (int i = 0; i < 10; ++i) name += kDigits[rng() % kDigits.size()];
  return (dir / name).string();
}

// Makes a finished rename survive a power cut; failing here loses nothing already written.
void sync_directory(const std::filesystem::path& dir) {
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

void Install_Cleanup_Handlers() {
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

namespace {

// Writes the parts to a new file in dir and flushes it to disk; the file is
// named (in name) when this returns true. With unnamed, the file gets its
// name only once it is complete.
bool write_new(const std::filesystem::path& dir, bool unnamed,
               std::initializer_list<std::span<const std::byte>> parts, mode_t mode,
               std::string& name, std::optional<Pending_Name>& pending, std::string& what) {
  Fd fd;
  if (unnamed) {
    fd.reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  } else {
    std::string pattern = (dir / ".qrlfs-XXXXXX").string();
    fd.reset(::mkstemp(pattern.data()));
    if (fd.get() >= 0) {
      name = std::move(pattern);
      pending.emplace(name);
    }
  }
  if (fd.get() < 0) {
    what = "cannot create a file in " + dir.string();
    return false;
  }
  what = "cannot write";
  if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), parts) || ::fsync(fd.get()) != 0) {
    return false;
  }
  if (unnamed) {
    // Only from here to the rename can a kill leave the file behind.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
    for (int tries = 0; tries < 100 && name.empty(); ++tries) {
      std::string candidate = temporary_name(dir);
      pending.emplace(candidate);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name = candidate;
        pending.emplace(name);
      } else if (errno != EEXIST) {
        pending.reset();
        return false;
      }
    }
    pending.reset();
    if (name.empty()) return false;
    pending.emplace(name);
  }
  return fd.close();
}

}  // namespace

std::optional<Replace_Failure> Replace_File(const std::filesystem::path& target_path,
                                            std::initializer_list<std::span<const std::byte>> parts,
                                            std::string_view noun, Links links) {
  const std::filesystem::path target = links == Links::follow ? resolve(target_path) : target_path;
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  const mode_t mode = new_file_mode(target);
  std::string name, what;
  std::optional<Pending_Name> pending;
  const auto fail = [&](std::string message) {
    const int error = errno;
    pending.reset();
    if (!name.empty()) ::unlink(name.c_str());
    return Replace_Failure{std::move(message), error};
  };
  // An unnamed file first; a named one where the file system or /proc refuses it.
  bool written = write_new(dir, true, parts, mode, name, pending, what);
  if (!written && name.empty() &&
      (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT ||
       errno == EPERM)) {
    written = write_new(dir, false, parts, mode, name, pending, what);
  }
  if (!written) {
    return fail(what.starts_with("cannot write") ? what + " " + std::string(noun) : what);
  }
  if (::rename(name.c_str(), target.c_str()) != 0) {
    return fail("cannot replace " + std::string(noun));
  }
  pending.reset();
  sync_directory(dir);
  return std::nullopt;
}
