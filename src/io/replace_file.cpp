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

bool write_all(int fd, std::initializer_list<std::span<const std::byte>> parts) {
  return std::all_of(parts.begin(), parts.end(),
                     [fd](std::span<const std::byte> part) { return File_Write_All(fd, part); });
}

#ifdef _WIN32
// A Windows file has no permission bits to carry over.
mode_t new_file_mode(const std::filesystem::path&) {
  return 0666;
}

// Writes the parts in place into what path names when that is no disk file
// (NUL, CON, a named pipe); nullopt when it is one, or none.
std::optional<bool> write_in_place(const std::filesystem::path& path,
                                   std::initializer_list<std::span<const std::byte>> parts,
                                   File_Descriptor*) {
  if (const int fd = File_Descriptor_Named(File_Name(path)); fd >= 0) {
    std::fflush(stdout);  // what a command printed before stays before
    return write_all(fd, parts);
  }
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return std::nullopt;
  }
  std::fflush(stdout);  // what a command printed before stays before
  const File_Descriptor fd(
      ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY));
  return fd.get() >= 0 && write_all(fd.get(), parts);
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

// Writes the parts into fd where it stands. When fd is a regular file and
// written is given, a descriptor that reads what was written is stored there.
bool write_descriptor(int fd, std::initializer_list<std::span<const std::byte>> parts,
                      File_Descriptor* written) {
  struct stat st {};
  off_t start = -1;
  if (written != nullptr && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    start = flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  }
  std::fflush(stdout);  // what a command printed before stays before
  if (!write_all(fd, parts)) return false;
  if (start >= 0) {
    File_Descriptor reader(
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    if (reader.get() >= 0 && ::lseek(reader.get(), start, SEEK_SET) == start) {
      *written = std::move(reader);
    }
  }
  return true;
}

// Writes the parts in place into what path names when that is no regular
// file (a device, a pipe) or a descriptor (standard output, /dev/fd/N);
// nullopt when it is a regular file, or none.
std::optional<bool> write_in_place(const std::filesystem::path& path,
                                   std::initializer_list<std::span<const std::byte>> parts,
                                   File_Descriptor* written) {
  if (const int fd = File_Descriptor_Named(File_Name(path)); fd >= 0) {
    return write_descriptor(fd, parts, written);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  const File_Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  return fd.get() >= 0 && write_all(fd.get(), parts);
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

std::optional<Replace_Failure> File_Replace(const std::filesystem::path& target_path,
                                            std::initializer_list<std::span<const std::byte>> parts,
                                            std::string_view noun, Links links,
                                            File_Descriptor* written) {
  if (const auto in_place = write_in_place(target_path, parts, written)) {
    if (*in_place) return std::nullopt;
    return Replace_Failure{"cannot write " + std::string(noun), errno};
  }
  std::filesystem::path target = target_path;
  if (links == Links::follow) {
    if (auto refused = resolve(target, noun)) return refused;
  }
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  const mode_t mode = new_file_mode(target);
  // What the new file is to become, in its hidden name, so that a run after a pulled card can
  // finish it.
  const auto describe = [&target, &parts] {
    Temp_Record record{File_Name(target.filename()), 0, TEMP_HASH_START};
    for (const auto part : parts) {
      record.size += part.size();
      record.hash = Temp_Hash(record.hash, part);
    }
    return record;
  };
  Temp_File file;
  if (!file.create(dir, describe)) {
    return Replace_Failure{"cannot create a file in " + File_Name(dir), errno};
  }
  bool ok = file.set_mode(mode);
  for (const auto part : parts) ok = ok && file.write(part);
  if (!ok || !file.flush()) return Replace_Failure{"cannot write " + std::string(noun), errno};
  File_Descriptor reader = written != nullptr ? file.reader() : File_Descriptor();
  std::error_code ignored;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(target, ignored));
  if (!file.commit(target)) return commit_failure(target, noun, existed, errno);
  if (written != nullptr) *written = std::move(reader);
  return std::nullopt;
}
