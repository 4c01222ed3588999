#include "io/file.h"

#include <array>
#include <cerrno>
#include <system_error>

std::filesystem::path File_Path(std::string_view name) {
#ifdef _WIN32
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
  const File file = File_Open(path, "rb");
  if (!file) return std::nullopt;
  std::string content;
  std::array<char, 65536> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    content.append(chunk.data(), got);
  }
  if (std::ferror(file.get()) != 0) {
    errno = EIO;
    return std::nullopt;
  }
  return content;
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
