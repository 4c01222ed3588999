#include "io/replace_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "io/tempfile.h"

namespace {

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
    return static_cast<mode_t>(old.st_mode & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::optional<Replace_Failure> File_Replace(const std::filesystem::path& target_path,
                                            std::initializer_list<std::span<const std::byte>> parts,
                                            std::string_view noun, Links links) {
  const std::filesystem::path target = links == Links::follow ? resolve(target_path) : target_path;
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  const mode_t mode = new_file_mode(target);
  Temp_File file;
  if (!file.create(dir)) return Replace_Failure{"cannot create a file in " + dir.string(), errno};
  bool written = file.set_mode(mode);
  for (const auto part : parts) written = written && file.write(part);
  if (!written || !file.flush()) {
    return Replace_Failure{"cannot write " + std::string(noun), errno};
  }
  if (!file.commit(target)) return Replace_Failure{"cannot replace " + std::string(noun), errno};
  return std::nullopt;
}
