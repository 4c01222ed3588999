#include "io/file.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "io/utf8.h"

namespace {

// Whether dir lists an entry spelt exactly name.
bool lists(const std::filesystem::path& dir, const std::filesystem::path& name) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename() == name) return true;
  }
  return false;
}

#ifdef _WIN32
// Whether name matches pattern, '*' any run of characters and '?' one, in
// any ASCII case (as the system's own names are matched); each UTF-8
// character counts as one.
bool matches(std::string_view pattern, std::string_view name) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const auto length = [](std::string_view text, std::size_t at) {
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
  };
  // The usual walk with one star to go back to: linear in practice.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      const std::size_t step = pattern[p] == '?' ? length(name, n) : 1;
      ++p;
      n += step;
    } else if (star != std::string_view::npos) {
      p = star;
      n = resume += length(name, resume);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
#endif

std::filesystem::path parent_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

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

std::vector<std::string> File_Operands(const std::string& operand) {
#ifdef _WIN32
  const std::size_t slash = operand.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view pattern = std::string_view(operand).substr(start);
  if (pattern.find_first_of("*?") == std::string_view::npos) return {operand};
  const std::string folder = operand.substr(0, start);
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(File_Path(folder.empty() ? "." : folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = File_Name(it->path().filename());
    if (matches(pattern, name)) names.push_back(folder + name);
  }
  if (names.empty()) return {operand};
  std::sort(names.begin(), names.end());
  return names;
#else
  return {operand};
#endif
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

std::optional<File_Whole> File_Read_Whole(
    const std::filesystem::path& path, std::size_t limit,
    const std::function<std::size_t(std::size_t capacity)>& region_size) {
  const File opened = File_Open(path, "rb");
  if (!opened) return std::nullopt;
  std::FILE* const file = opened.get();
  const auto region_for = [&region_size](std::size_t capacity) {
    return Huge_Buffer(region_size ? region_size(capacity) : capacity, capacity);
  };
  // One byte more than the largest file read, so that a read that fills it
  // proves the file too large; sized from the file, one byte more than it
  // holds, so that one read also meets its end. The size is a hint only: the
  // file may grow, and a pipe or a device tells none.
  const std::size_t most = limit + 1;
  std::size_t capacity = 65536;
  if (const auto size = File_Regular_Size(file); size && *size > 0) {
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(*size + 1, most));
  }
  File_Whole whole{region_for(capacity), 0};
  for (;;) {
    errno = 0;
    whole.size += std::fread(whole.region.data() + whole.size, 1, capacity - whole.size, file);
    if (whole.size < capacity) break;
    if (capacity == most) {
      errno = EFBIG;
      return std::nullopt;
    }
    capacity = std::min(capacity * 2, most);
    Huge_Buffer larger = region_for(capacity);
    std::copy_n(whole.region.data(), whole.size, larger.data());
    whole.region = std::move(larger);
  }
  if (std::ferror(file) != 0) {
    if (errno == 0) errno = EIO;  // the system's own reason ("Is a directory") where it gave one
    return std::nullopt;
  }
  return whole;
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

bool File_Same(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  if (!std::filesystem::equivalent(parent_of(a), parent_of(b), error)) return false;
  const std::filesystem::path name_a = a.filename(), name_b = b.filename();
  // One name in one directory is one file, there yet or not (two files a run is to write).
  if (name_a == name_b) return true;
  if (!std::filesystem::exists(a, error) || !std::filesystem::exists(b, error)) return false;
  // Both spellings reach a file, but a directory that folds case lists only one of them.
  // ASCII letters alike in either case: the folding every FAT and exFAT driver does.
  return Text_Ascii_Same(File_Name(name_a), File_Name(name_b)) &&
         (!lists(parent_of(a), name_a) || !lists(parent_of(b), name_b));
}

bool File_Is_Stdout(const std::filesystem::path& path) {
#ifdef _WIN32
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr || ::GetFileType(out) != FILE_TYPE_DISK) {
    return false;
  }
  const HANDLE named =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = ::GetFileInformationByHandle(out, &a) &&
                    ::GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(named);
  return same;
#else
  struct stat out {};
  return ::fstat(1, &out) == 0 && S_ISREG(out.st_mode) && File_Is_Open_As(path, 1);
#endif
}

#ifndef _WIN32
bool File_Is_Open_As(const std::filesystem::path& path, int fd) {
  struct stat named {
  }, open{};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}
#endif
