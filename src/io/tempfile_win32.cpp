// The Windows temporary file: named from the start, held so that no other
// process can remove it while it lives, renamed through its own handle,
// removed by Ctrl-C.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "io/tempfile.h"
#include "io/tempfile_names.h"
#include "io/win32_error.h"

namespace {

// The handle of the temporary file that exists right now, for the console
// handler, which runs on a thread of its own.
std::mutex registered_lock;
HANDLE registered_handle = INVALID_HANDLE_VALUE;

void register_handle(HANDLE handle) {
  const std::lock_guard lock(registered_lock);
  registered_handle = handle;
}

// Marks the file open as handle to go when its last handle closes; false
// with errno set when it cannot be.
bool delete_on_close(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    return true;
  }
  errno = Win32_Errno(::GetLastError());
  return false;
}

BOOL WINAPI remove_on_break(DWORD) {
  const std::lock_guard lock(registered_lock);
  // The process's end closes the handle, and with it the file goes.
  if (registered_handle != INVALID_HANDLE_VALUE) delete_on_close(registered_handle);
  return FALSE;  // the next handler, in the end the system's, ends the process
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Opens name so that it can be renamed and deleted while open (as POSIX allows).
HANDLE open_shared(const std::filesystem::path& name, DWORD access, DWORD disposition) {
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A descriptor for handle, or -1 with errno set (the handle is then closed).
int descriptor_for(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

}  // namespace

bool Temp_File_Renames(const std::filesystem::path&) {
  return true;
}

void Temp_File_Install_Handlers() {
  ::SetConsoleCtrlHandler(remove_on_break, TRUE);
}

File File_Descriptor::read_stream() const {
  HANDLE copy = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, handle_of(fd_), process, &copy, GENERIC_READ, FALSE, 0)) {
    errno = Win32_Errno(::GetLastError());
    return File();
  }
  const int fd = descriptor_for(copy, _O_RDONLY);
  if (fd < 0) return File();
  File stream(::_fdopen(fd, "rb"));
  if (!stream) {
    ::_close(fd);
    return File();
  }
  // The copy shares the descriptor's offset: reading starts from the start all the same.
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0) return File();
  return stream;
}

Temp_File::~Temp_File() {
  remove_name();
  if (fd_ >= 0) ::_close(fd_);
}

// Renames the file open as handle over target, through the handle, so that
// the file is never without a handle that keeps it ours; false with the
// system's error.
bool rename_by_handle(HANDLE handle, const std::filesystem::path& target) {
  std::error_code error;
  const std::wstring name = std::filesystem::absolute(target, error).native();
  if (error) return false;
  const DWORD name_bytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  FILE_RENAME_INFO info{};
  info.ReplaceIfExists = TRUE;
  info.RootDirectory = nullptr;
  info.FileNameLength = name_bytes;
  std::memcpy(buffer.data(), &info, offsetof(FILE_RENAME_INFO, FileName));
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), name_bytes);
  return ::SetFileInformationByHandle(handle, FileRenameInfo, buffer.data(),
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// A Windows name records nothing: the file is held open without leave to
// delete it, which is the lock a sweep asks about.
bool Temp_File::create(const std::filesystem::path& dir, const std::function<Temp_Record()>&) {
  dir_ = dir;
  Temp_Sweep(dir);
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path candidate = Temp_Name(dir);
    const HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      errno = Win32_Errno(::GetLastError());
      return false;
    }
    name_ = std::move(candidate);
    fd_ = descriptor_for(handle, _O_RDWR);
    if (fd_ < 0) {
      ::DeleteFileW(name_.c_str());
      name_.clear();
      return false;
    }
    register_handle(handle);
    return true;
  }
  errno = EEXIST;
  return false;
}

bool Temp_File::set_mode(mode_t) {
  return true;  // a Windows file has no permission bits to carry over
}

bool Temp_File::write(std::span<const std::byte> bytes) {
  return File_Write_All(fd_, bytes);
}

bool Temp_File::flush() {
  if (::FlushFileBuffers(handle_of(fd_))) return true;
  errno = Win32_Errno(::GetLastError());
  return false;
}

File_Descriptor Temp_File::reader() const {
  const HANDLE handle = open_shared(name_, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return File_Descriptor();
  return File_Descriptor(descriptor_for(handle, _O_RDONLY));
}

bool Temp_File::commit(const std::filesystem::path& target) {
  const HANDLE handle = handle_of(fd_);
  // A virus scanner or an indexer may hold the target for a moment.
  for (int tries = 0;; ++tries) {
    if (rename_by_handle(handle, target)) break;
    const DWORD error = ::GetLastError();
    std::error_code ignored;
    if (std::filesystem::is_directory(target, ignored)) {
      errno = EISDIR;  // Windows says only that access is denied
      return false;
    }
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      error == ERROR_ACCESS_DENIED;
    if (!held || tries == 20) {
      errno = Win32_Errno(error);
      return false;
    }
    ::Sleep(50);
  }
  register_handle(INVALID_HANDLE_VALUE);
  name_.clear();
  // The rename is written through before the handle goes; failing here loses nothing.
  ::FlushFileBuffers(handle);
  ::_close(std::exchange(fd_, -1));
  return true;
}

void Temp_File::remove_name() {
  if (name_.empty()) return;
  const int error = errno;
  if (fd_ < 0 || !delete_on_close(handle_of(fd_))) ::DeleteFileW(name_.c_str());
  register_handle(INVALID_HANDLE_VALUE);
  name_.clear();
  errno = error;
}

Temp_Swept Temp_File_Recover(const std::filesystem::path& dir) {
  return Temp_Sweep(dir);
}
