#include "io/replace_file.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include "io/console.h"
#include "io/file.h"
#include "io/tempfile.h"

namespace {

// The descriptor a name spells out: standard output for "-", /dev/stdout,
// /dev/fd/1 and /proc/self/fd/1; 2 for /dev/stderr; N for /dev/fd/N and
// /proc/self/fd/N; -1 for other names.
int descriptor_spelled(std::string_view name) {
  if (name == "-" || name == "/dev/stdout") return Console_Stdout_Descriptor();
  if (name == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(prefix)) continue;
    int fd = -1;
    const char* digits = name.data() + prefix.size();
    const auto [end, error] = std::from_chars(digits, name.data() + name.size(), fd);
    if (error != std::errc() || end != name.data() + name.size()) return -1;
    return fd == 1 ? Console_Stdout_Descriptor() : fd;
  }
  return -1;
}

#ifdef _WIN32
// Windows has no sticky, world-writable directories: its access rules decide.
bool planted_by_another_user(const std::filesystem::path&) {
  return false;
}
#else
// True when the link at path stands in a sticky, world-writable directory
// (such as /tmp) and belongs to neither us nor the directory's owner: the
// kernel's protected_symlinks rule, which a path resolved here would bypass.
bool planted_by_another_user(const std::filesystem::path& link) {
  struct stat dir {
  }, own{};
  const std::filesystem::path parent = link.has_parent_path() ? link.parent_path() : ".";
  if (::stat(parent.c_str(), &dir) != 0 || ::lstat(link.c_str(), &own) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return shared && own.st_uid != ::geteuid() && own.st_uid != dir.st_uid;
}
#endif

// Follows symlinks at path to the file they lead to (which need not exist);
// a failure for a link another user planted in a shared directory, and for a
// loop or a chain longer than the kernel follows (which would otherwise leave
// the last link replaced by a file).
std::optional<Replace_Failure> resolve(std::filesystem::path& path, std::string_view noun) {
  for (int hops = 0;; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return std::nullopt;
    if (hops == 40) return Replace_Failure{"cannot write " + std::string(noun), ELOOP};
    if (planted_by_another_user(path)) {
      return Replace_Failure{
          "will not follow " + File_Name(path) + ", another user's link in a shared directory",
          EACCES};
    }
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

#ifdef _WIN32
// A Windows file has no permission bits to carry over.
mode_t new_file_mode(const std::filesystem::path&) {
  return 0666;
}

// Opens what path names for writing in place when that is no disk file
// (NUL, CON, a named pipe), as a descriptor (-1 with errno set when it
// cannot be opened); nullopt when it is a disk file, or none.
std::optional<File_Descriptor> open_in_place(const std::filesystem::path& path) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return std::nullopt;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return File_Descriptor(fd);
}

// Where the bytes written in place into fd start, when a reader of them can be made: never here.
long long place_start(int) {
  return -1;
}

File_Descriptor reader_from(int, long long) {
  return File_Descriptor();
}
#else
// The mode for the new file: the old file's permission bits, or 0666 less the umask.
mode_t new_file_mode(const std::filesystem::path& target) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    return static_cast<mode_t>(old.st_mode & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Opens what path names for writing in place when that is no regular file
// (a device, a pipe), as a descriptor (-1 with errno set when it cannot be
// opened); nullopt when it is a regular file, a directory, or none.
std::optional<File_Descriptor> open_in_place(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return File_Descriptor(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
}

// Where bytes written into fd now will start, when fd is a regular file; -1 otherwise.
long long place_start(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
}

// A descriptor that reads fd's file from start.
File_Descriptor reader_from(int fd, long long start) {
  File_Descriptor reader(
      ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (reader.get() < 0 || ::lseek(reader.get(), start, SEEK_SET) != start) return File_Descriptor();
  return reader;
}
#endif

}  // namespace

int File_Descriptor_Named(std::string_view name) {
  if (const int fd = descriptor_spelled(name); fd >= 0) return fd;
#ifndef _WIN32
  // A name of the file standard output writes to ("-o m.qrl > m.qrl").
  if (File_Is_Open_As(File_Path(name), Console_Stdout_Descriptor())) {
    return Console_Stdout_Descriptor();
  }
#endif
  return -1;
}

namespace {

// Why the new file could not take target's name: "replace" only when a file
// stood there. A name the file system refuses (as a FAT card refuses some
// characters) says so, since the error alone names no cause.
Replace_Failure commit_failure(const std::filesystem::path& target, std::string_view noun,
                               bool existed, int error) {
  std::string what = (existed ? "cannot replace " : "cannot create ") + std::string(noun);
  const bool refused_name =
      error == EPERM || error == EINVAL || error == EILSEQ || error == ENAMETOOLONG;
  if (!existed && refused_name) {
    what += " as " + Console_Quote(File_Name(target.filename())) +
            ": the file system there may refuse the name (a memory card's FAT refuses some "
            "characters; try a plain ASCII name)";
  }
  return {what, error};
}

}  // namespace

bool File_Names_Stdout(std::string_view name) {
  return File_Descriptor_Named(name) == Console_Stdout_Descriptor();
}

std::optional<Replace_Failure> File_Replacement::start(const std::filesystem::path& target,
                                                       std::string_view noun, Links links,
                                                       File_Descriptor* written) {
  noun_ = noun;
  written_ = written;
  // A descriptor's name, a device or a pipe is written in place.
  place_ = File_Descriptor_Named(File_Name(target));
  if (place_ < 0) {
    if (auto device = open_in_place(target)) {
      if (device->get() < 0) return Replace_Failure{"cannot write " + noun_, errno};
      owned_ = std::move(*device);
      place_ = owned_.get();
    }
  }
  if (place_ >= 0) {
    way_ = Way::in_place;
    if (written != nullptr) place_start_ = place_start(place_);
    std::fflush(stdout);  // what a command printed before stays before
    return std::nullopt;
  }
  target_ = target;
  if (links == Links::follow) {
    if (auto refused = resolve(target_, noun)) return refused;
  }
  dir_ = target_.has_parent_path() ? target_.parent_path() : ".";
  mode_ = new_file_mode(target_);
  if (!Temp_File_Renames(dir_)) {
    way_ = Way::held;
    return std::nullopt;
  }
  way_ = Way::as_it_goes;
  if (!file_.create(dir_))
    return Replace_Failure{"cannot create a file in " + File_Name(dir_), errno};
  if (!file_.set_mode(mode_)) return Replace_Failure{"cannot write " + noun_, errno};
  return std::nullopt;
}

bool File_Replacement::write(std::span<const std::byte> bytes) {
  if (failure_) return false;
  bool ok = true;
  switch (way_) {
    case Way::in_place:
      ok = File_Write_All(place_, bytes);
      break;
    case Way::as_it_goes:
      ok = file_.write(bytes);
      break;
    case Way::held:
      held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    case Way::none:
      errno = EBADF;
      ok = false;
      break;
  }
  if (!ok) failure_ = Replace_Failure{"cannot write " + noun_, errno};
  return ok;
}

std::optional<Replace_Failure> File_Replacement::finish() {
  if (failure_) return failure_;
  if (way_ == Way::in_place) {
    if (written_ != nullptr && place_start_ >= 0) *written_ = reader_from(place_, place_start_);
    return std::nullopt;
  }
  if (way_ == Way::held) {
    const auto content = std::as_bytes(std::span(held_.data(), held_.size()));
    // What the new file is to become, in its hidden name, so that a run after a pulled card
    // can finish it.
    const auto describe = [this, content] {
      return Temp_Record{File_Name(target_.filename()), content.size(),
                         Temp_Hash(TEMP_HASH_START, content)};
    };
    if (!file_.create(dir_, describe)) {
      return Replace_Failure{"cannot create a file in " + File_Name(dir_), errno};
    }
    if (!file_.set_mode(mode_) || !file_.write(content)) {
      return Replace_Failure{"cannot write " + noun_, errno};
    }
  }
  return commit();
}

std::optional<Replace_Failure> File_Replacement::commit() {
  if (!file_.flush()) return Replace_Failure{"cannot write " + noun_, errno};
  File_Descriptor reader = written_ != nullptr ? file_.reader() : File_Descriptor();
  std::error_code ignored;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(target_, ignored));
  if (!file_.commit(target_)) return commit_failure(target_, noun_, existed, errno);
  if (written_ != nullptr) *written_ = std::move(reader);
  return std::nullopt;
}

std::optional<Replace_Failure> File_Replace(const std::filesystem::path& target,
                                            std::initializer_list<std::span<const std::byte>> parts,
                                            std::string_view noun, Links links,
                                            File_Descriptor* written) {
  File_Replacement replacement;
  if (auto failure = replacement.start(target, noun, links, written)) return failure;
  for (const auto part : parts) replacement.write(part);
  return replacement.finish();
}
