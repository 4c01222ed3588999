/*
 * Builds the hidden names that temporary files carry and later reads them back to clear out
 * leftovers. Naming and sweeping share one format: what owner_part() writes, Temp_Name_Owner()
 * must be able to parse, so a change to either needs the other. Temp_Sweep() combines that parse
 * with the cached host name and a process check before it deletes.
 */
#include "io/tempfile_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "io/syscalls.h"
#endif

#include <array>
#include <charconv>
#include <random>
#include <system_error>

#include "io/file.h"

namespace {

constexpr std::string_view kPrefix = ".qrlfs-";

// This machine's name as it may stand in a file name on any file system:
// letters, digits and '-' only, at most 32 of them.
std::string host_name() {
  std::array<char, 256> raw{};
#ifdef _WIN32
  DWORD size = raw.size();
  if (!::GetComputerNameA(raw.data(), &size)) raw[0] = '\0';
#else
  // One byte is held back so that the zeroed array still ends in a NUL when the name is cut short.
  if (::gethostname(raw.data(), raw.size() - 1) != 0) raw[0] = '\0';
#endif
  std::string host;
  for (const char c : std::string_view(raw.data())) {
    if (host.size() == 32) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    host += plain || c == '-' ? c : '_';
  }
  // An empty host would put a '-' first after the prefix, and Temp_Name_Owner() rejects such a
  // name.
  return host.empty() ? "host" : host;
}

const std::string& this_host() {
  static const std::string host = host_name();
  return host;
}

unsigned long this_process() {
#ifdef _WIN32
  return ::GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// True unless the process is known to be gone (a process of another user counts as alive).
bool process_alive(unsigned long pid) {
#ifdef _WIN32
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool alive = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return alive;
#else
  // To kill(), 0 means the caller's own process group, and a larger value could turn negative in
  // the cast, so neither is probed; such a file stays.
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return true;
  // Signal 0 only checks for existence; EPERM still means that the process exists.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

std::string owner_part() {
  return std::string(kPrefix) + this_host() + "-" + std::to_string(this_process()) + "-";
}

void remove_file(const std::filesystem::path& path) {
#ifdef _WIN32
  ::DeleteFileW(path.c_str());
#else
  Sys_Unlink(path.c_str());
#endif
}

}  // namespace

std::filesystem::path Temp_Name(const std::filesystem::path& dir) {
  static std::mt19937_64 rng{std::random_device{}()};
  static constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = owner_part();
  // No '-' among these characters: the parser takes the last '-' as the start of the random part.
  for (int i = 0; i < 10; ++i) name += kDigits[rng() % kDigits.size()];
  return dir / File_Path(name);
}

std::string Temp_Name_Pattern(const std::filesystem::path& dir) {
  return File_Name(dir / File_Path(owner_part() + "XXXXXX"));
}

std::optional<Temp_Owner> Temp_Name_Owner(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  // The host may hold '-': the process and the random part are the last two parts.
  const std::size_t last = name.rfind('-');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  // For "my-pc-412-abc", last is 9 and before is 5, giving host "my-pc" and process 412. The check
  // for last == 0 above keeps last - 1 from wrapping.
  const std::size_t before = name.rfind('-', last - 1);
  if (before == std::string_view::npos || before == 0) return std::nullopt;
  unsigned long pid = 0;
  const std::string_view digits = name.substr(before + 1, last - before - 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return Temp_Owner{std::string(name.substr(0, before)), pid};
}

void Temp_Sweep(const std::filesystem::path& dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const auto owner = Temp_Name_Owner(File_Name(it->path().filename()));
    // A process number means something only on its own host, and this process may have another
    // temporary file in use.
    if (!owner || owner->host != this_host() || owner->pid == this_process() ||
        process_alive(owner->pid)) {
      continue;
    }
    std::error_code ignored;
    if (it->is_regular_file(ignored)) remove_file(it->path());
  }
}
