#include "io/tempfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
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

// Whether a rename over a file in dir is atomic: the local disks' own file
// systems; not FAT, exFAT, a FUSE driver, or any the kernel does not name.
bool rename_atomic(const std::filesystem::path& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x9123683EUL:  // btrfs
    case 0x58465342UL:  // xfs
    case 0xF2F52010UL:  // f2fs
    case 0x794C7630UL:  // overlayfs
    case 0x2FC12FC1UL:  // zfs
    case 0x6969UL:      // nfs
      return true;
    default:
      return false;
  }
}

// Takes the lock a live run holds on its file; false (errno set) when
// another holds it. A file system without locks is no failure: there, only
// a file's age tells a sweep it is left behind.
bool lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK;
}

// Flushes dir's entries; a file system that cannot (ENOSYS, EINVAL,
// EOPNOTSUPP: some FUSE drivers) writes them as it goes, which is no failure.
bool sync_dir(const std::filesystem::path& dir) {
  return Sys_Fsync_Dir(dir.c_str()) == 0 || errno == ENOSYS || errno == EINVAL ||
         errno == EOPNOTSUPP;
}

// Writes target in dir anew from parts with mode, where a rename may tear
// the file it renames (a card's driver dying half way): no name moves. The
// old target goes first, durably, before anything is allocated, since a
// torn one may name clusters the card counts as free; the new bytes are the
// ones given, never read back, since a card's driver may read a file just
// written wrongly.
bool write_anew(const std::filesystem::path& dir, const std::filesystem::path& target,
                std::span<const std::span<const std::byte>> parts, mode_t mode) {
  if ((Sys_Unlink(target.c_str()) != 0 && errno != ENOENT) || !sync_dir(dir)) return false;
  const File_Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return false;
  Sys_Fchmod(out.get(), mode & 0777);
  for (const auto part : parts) {
    if (!File_Write_All(out.get(), part)) return false;
  }
  return Sys_Fsync(out.get()) == 0 && sync_dir(dir);
}

// Finishes the replacement that the file left at hidden (open as fd)
// records, where a rename is not atomic (so the target may be torn): the
// target is written anew with its bytes, once they are what the record
// says; then hidden goes. False when that is not for it to do.
bool finish_left(const std::filesystem::path& hidden, const Temp_Record& record, int fd) {
  const std::filesystem::path dir = hidden.parent_path();
  if (rename_atomic(dir) || record.size > (std::uint64_t{1} << 30)) return false;
  std::string bytes(record.size + 1, '\0');
  std::size_t got = 0;
  for (ssize_t n = 1; n > 0 && got < bytes.size(); got += static_cast<std::size_t>(n)) {
    n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) return false;
    if (n == 0) break;
  }
  bytes.resize(got);
  const auto content = std::as_bytes(std::span(bytes));
  if (got != record.size || Temp_Hash(TEMP_HASH_START, content) != record.hash) return false;
  const std::array<std::span<const std::byte>, 1> parts{content};
  struct stat st {};
  if (::fstat(fd, &st) != 0 ||
      !write_anew(dir, dir / File_Path(record.target), parts, st.st_mode)) {
    return false;
  }
  // Only once the target stands whole: until then this is the one complete copy.
  Sys_Unlink(hidden.c_str());
  Sys_Fsync_Dir(dir.c_str());
  return true;
}

// Whether a sweep is under way in this process: the files it writes sweep nothing.
bool sweeping = false;

}  // namespace

bool Temp_File_Renames(const std::filesystem::path& dir) {
  return rename_atomic(dir);
}

Temp_Swept Temp_File_Recover(const std::filesystem::path& dir) {
  if (sweeping) return {};
  sweeping = true;
  const Temp_Swept swept = Temp_Sweep(dir, finish_left);
  sweeping = false;
  return swept;
}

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

bool Temp_File::create(const std::filesystem::path& dir,
                       const std::function<Temp_Record()>& describe) {
  dir_ = dir;
  renames_ = rename_atomic(dir);
  Temp_File_Recover(dir);
  fd_ = Sys_Open_Unnamed(dir.c_str(), 0600);
  if (fd_ >= 0) return lock(fd_);
  record_ = describe ? describe() : Temp_Record{};
  // Where the file system or the kernel refuses an unnamed file, a hidden named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT &&
      errno != EPERM) {
    return false;
  }
  for (int tries = 0; tries < 100; ++tries) {
    int suffix = 0;
    std::string pattern = Temp_Name_Pattern(dir, record_, suffix);
    const Signals_Blocked blocked;
    const int fd = Sys_Open_Named(pattern.data(), suffix);
    // A card's FAT may refuse the target's name in the record: the file goes without it.
    const bool refused = errno == EPERM || errno == EINVAL || errno == EILSEQ;
    if (fd < 0 && refused && !record_.target.empty()) {
      record_ = {};
      continue;
    }
    if (fd < 0) return false;
    // A sweep that took the new file's lock first may remove it: a name of
    // our own is one whose lock is ours while the name still holds it.
    if (!lock(fd) || !File_Is_Open_As(pattern, fd)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    name_ = std::move(pattern);
    registered_name.store(name_.c_str());
    return true;
  }
  errno = EEXIST;
  return false;
}

bool Temp_File::set_mode(mode_t mode) {
  if (Sys_Fchmod(fd_, mode & 0777) == 0) return true;
  // A file system that cannot hold a mode (FAT, exFAT) refuses it: the file is written all the
  // same.
  return errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
}

bool Temp_File::write(std::span<const std::byte> bytes) {
  if (!renames_) parts_.push_back(bytes);
  return File_Write_All(fd_, bytes);
}

bool Temp_File::flush() {
  if (Sys_Fsync(fd_) != 0) return false;
  if (!name_.empty()) return true;
  // Only from the link to the rename can a SIGKILL leave the file behind.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = Temp_Name(dir_, record_).string();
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
  // The lock stays, through a copy of the descriptor, until the new file has its name.
  const File_Descriptor locked(::dup(fd));
  // A delayed write error shows at the close.
  if (::close(fd) != 0) return false;
  if (!renames_) return commit_by_copy(locked.get(), target);
  if (Sys_Rename(name_.c_str(), target.c_str()) != 0) return false;
  registered_name.store(nullptr);
  name_.clear();
  // Makes the rename survive a power cut; failing here loses nothing already written.
  Sys_Fsync_Dir(dir_.c_str());
  return true;
}

bool Temp_File::commit_by_copy(int fd, const std::filesystem::path& target) {
  // The complete new file stands under its hidden name until the target is whole.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !write_anew(dir_, target, parts_, st.st_mode)) return false;
  registered_name.store(nullptr);
  Sys_Unlink(name_.c_str());
  name_.clear();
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
