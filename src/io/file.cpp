/*
 * Opens, reads and measures files through C streams, with the differences between Windows and
 * other systems kept inside each function. File_Read_All opens with File_Open and then calls
 * File_Read_Some until a call adds nothing. Failures come back as a null handle, nullopt or false,
 * and for opening and reading the reason is in errno.
 */
#include "io/file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

std::filesystem::path File_Path(std::string_view name) {
#ifdef _WIN32
  // A path built from char8_t text is read as UTF-8, whatever the code page.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

std::string File_Name(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
#else
  return path.string();
#endif
}

std::optional<std::string> File_Read_All(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line ends, so the content is the file's exact
  // bytes.
  const File file = File_Open(path, "rb");
  std::string content;
  if (!file) return std::nullopt;
  while (true) {
    const std::size_t before = content.size();
    if (!File_Read_Some(file.get(), 65536, content)) return std::nullopt;
    // No growth means the end was reached; an empty file therefore gives an empty string, not
    // nullopt.
    if (content.size() == before) return content;
  }
}

bool File_Read_Some(std::FILE* file, std::size_t count, std::string& out) {
  std::array<char, 65536> chunk{};
  while (count > 0) {
    // Cleared so that an error left by an earlier call is not taken for this read's.
    errno = 0;
    const std::size_t got = std::fread(chunk.data(), 1, std::min(count, chunk.size()), file);
    out.append(chunk.data(), got);
    // A count of 100000 is read as 65536 and then 34464 bytes when the file holds that many.
    count -= got;
    if (got == 0 && std::ferror(file) != 0) {
      if (errno == 0) errno = EIO;  // the system's own reason ("Is a directory") where it gave one
      return false;
    }
    if (got == 0) return true;
  }
  return true;
}

std::optional<std::uint64_t> File_Regular_Size(std::FILE* file) {
#ifdef _WIN32
  struct _stat64 st {};
  if (::_fstat64(::_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    return std::nullopt;
  }
#else
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
#endif
  return static_cast<std::uint64_t>(st.st_size);
}

File File_Open(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::string_view narrow(mode);
  File file(::_wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str()));
  // Windows refuses a directory as it refuses a file it may not read: say which it is.
  std::error_code ignored;
  if (!file && errno == EACCES && std::filesystem::is_directory(path, ignored)) errno = EISDIR;
  return file;
#else
  return File(std::fopen(path.c_str(), mode));
#endif
}
