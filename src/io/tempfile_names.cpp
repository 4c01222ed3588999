#include "io/tempfile_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/syscalls.h"
#include "io/tempfile.h"
#endif

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>

#include "io/file.h"

namespace {

constexpr std::string_view kPrefix = ".qrlfs-";
constexpr char kRecord = '~';           // begins the record; no host or random part holds it
constexpr std::size_t kNameMost = 255;  // bytes in a name, on every file system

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

std::string owner_part() {
  return std::string(kPrefix) + this_host() + "-" + std::to_string(this_process()) + "-";
}

// "~<size>~<hash>~<target>", or nothing when there is no target or the name would grow too long.
std::string record_part(const Temp_Record& record, std::size_t before) {
  if (record.target.empty()) return "";
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(record.hash));
  std::string part = std::string(1, kRecord) + std::to_string(record.size) + kRecord + hex.data() +
                     kRecord + record.target;
  return before + part.size() <= kNameMost ? part : "";
}

}  // namespace

std::uint64_t Temp_Hash(std::uint64_t hash, std::span<const std::byte> bytes) {
  for (const std::byte b : bytes) hash = (hash ^ static_cast<std::uint64_t>(b)) * 0x100000001b3ULL;
  return hash;
}

std::filesystem::path Temp_Name(const std::filesystem::path& dir, const Temp_Record& record) {
  static std::mt19937_64 rng{std::random_device{}()};
  static constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = owner_part();
  for (int i = 0; i < 10; ++i) name += kDigits[rng() % kDigits.size()];
  return dir / File_Path(name + record_part(record, name.size()));
}

std::string Temp_Name_Pattern(const std::filesystem::path& dir, const Temp_Record& record,
                              int& suffix_length) {
  const std::string name = owner_part() + "XXXXXX";
  const std::string suffix = record_part(record, name.size());
  suffix_length = static_cast<int>(suffix.size());
  return File_Name(dir / File_Path(name + suffix));
}

std::optional<Temp_Owner> Temp_Name_Owner(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name = name.substr(0, name.find(kRecord));
  // The host may hold '-': the process and the random part are the last two parts.
  const std::size_t last = name.rfind('-');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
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

std::optional<Temp_Record> Temp_Name_Record(std::string_view name) {
  if (!Temp_Name_Owner(name)) return std::nullopt;
  std::size_t at = name.find(kRecord);
  const auto field = [&](int base, std::uint64_t& out) {
    if (at == std::string_view::npos) return false;
    const std::size_t end = name.find(kRecord, at + 1);
    if (end == std::string_view::npos) return false;
    const auto [stop, error] = std::from_chars(name.data() + at + 1, name.data() + end, out, base);
    const bool whole = error == std::errc() && stop == name.data() + end && end > at + 1;
    at = end;
    return whole;
  };
  Temp_Record record;
  if (!field(10, record.size) || !field(16, record.hash) || at + 1 >= name.size()) {
    return std::nullopt;
  }
  record.target = std::string(name.substr(at + 1));
  return record;
}

namespace {

// Older than any run takes: only then is a file that no lock speaks for taken to be left behind.
constexpr std::time_t kStaleSeconds = 3600;

}  // namespace

#ifdef _WIN32
namespace {

// True unless the process is known to be gone (a process of another user counts as alive).
bool process_alive(unsigned long pid) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool alive = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return alive;
}

}  // namespace

// A live run holds its file open without leave to delete it (io/tempfile.h),
// so a file a delete removes is one no run holds; a name whose process still
// runs, or another host's, is tried only once older than any run takes.
Temp_Swept Temp_Sweep(const std::filesystem::path& dir, const Temp_Finish&) {
  Temp_Swept swept;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const auto owner = Temp_Name_Owner(File_Name(it->path().filename()));
    if (!owner || (owner->host == this_host() && owner->pid == this_process())) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    const auto age = std::filesystem::file_time_type::clock::now() - it->last_write_time(ignored);
    const bool stale = !ignored && age > std::chrono::seconds(kStaleSeconds);
    const bool maybe_live = owner->host != this_host() || process_alive(owner->pid);
    if ((!maybe_live || stale) && ::DeleteFileW(it->path().c_str())) ++swept.removed;
  }
  return swept;
}
#else
namespace {

// Whether no live run holds the hidden file open as fd (st): its lock is
// free, or without locks it is stale. The lock, once taken, stays with fd.
bool left_behind(int fd, const struct stat& st, const Temp_Owner& owner) {
  const bool stale = std::time(nullptr) - st.st_mtime > kStaleSeconds;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK && stale;
  // Another machine's run (a shared card or folder) may hold a lock this one cannot see.
  return owner.host == this_host() || stale;
}

}  // namespace

Temp_Swept Temp_Sweep(const std::filesystem::path& dir, const Temp_Finish& finish) {
  Temp_Swept swept;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = File_Name(it->path().filename());
    const auto owner = Temp_Name_Owner(name);
    if (!owner || (owner->host == this_host() && owner->pid == this_process())) continue;
    const File_Descriptor fd(
        ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        !left_behind(fd.get(), held, *owner)) {
      continue;
    }
    // Still the file that was locked: a run may have replaced the name meanwhile.
    if (!File_Is_Open_As(it->path(), fd.get())) continue;
    const auto record = Temp_Name_Record(name);
    if (record && finish && finish(it->path(), *record, fd.get())) {
      ++swept.finished;
      continue;
    }
    if (Sys_Unlink(it->path().c_str()) == 0) ++swept.removed;
  }
  return swept;
}
#endif
