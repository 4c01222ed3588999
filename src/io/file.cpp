#include "io/file.h"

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
