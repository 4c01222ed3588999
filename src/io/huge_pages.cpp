#include "io/huge_pages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <array>
#include <charconv>
#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// Only whole 2 MiB pages can be huge: a tail of more than kSmallTail is
// rounded up to a whole one, a smaller tail stays in ordinary pages. A huge
// page costs what zeroing it costs, about 25 faults of ordinary pages on the
// machines measured: a tail of 64 pages or more is cheaper huge.
constexpr std::size_t kSmallTail = std::size_t{256} << 10;

std::size_t round_up(std::size_t size, std::size_t to) {
  return (size + to - 1) / to * to;
}

#ifdef _WIN32
// Windows gives large pages only to a process with a privilege a user's
// account lacks: plain committed pages, which the system zero-fills.
std::size_t mapped_size(std::size_t size) {
  return round_up(size, kPage);
}

char* map_region(std::size_t mapped, bool) {
  void* data = ::VirtualAlloc(nullptr, mapped, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (data == nullptr) throw std::bad_alloc();
  return static_cast<char*>(data);
}

void unmap_region(void* data, std::size_t) noexcept {
  ::VirtualFree(data, 0, MEM_RELEASE);
}
#else
std::size_t mapped_size(std::size_t size) {
  std::size_t mapped = round_up(size, kPage);
  if (mapped % kHugePage > kSmallTail) mapped = round_up(mapped, kHugePage);
  return mapped;
}

// huge: whether the region is to be in huge pages; if not, it is kept out of
// them even where the system would make every large region huge.
char* map_region(std::size_t mapped, bool huge) {
  if (!huge) {
    void* data =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    ::madvise(data, mapped, MADV_NOHUGEPAGE);  // advice only, as below
    return static_cast<char*>(data);
  }
  // Map one huge page more, then trim the ends so that the region starts on a 2 MiB boundary.
  const std::size_t extra = mapped + kHugePage;
  void* raw = ::mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::size_t tail = extra - (aligned - start) - mapped;
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + mapped), tail);
  char* data = reinterpret_cast<char*>(aligned);
  ::madvise(data, mapped, MADV_HUGEPAGE);  // advice only: ordinary pages serve as well
  return data;
}

void unmap_region(void* data, std::size_t mapped) noexcept {
  ::munmap(data, mapped);
}
#endif

// Below this, memory comes from the ordinary allocator: a region of its own would not pay.
constexpr std::size_t kRegionFrom = std::size_t{256} << 10;

}  // namespace

Huge_Buffer::Huge_Buffer(std::size_t size, std::size_t used) : size_(size) {
  if (size == 0) return;
  mapped_ = mapped_size(size);
  data_ = map_region(mapped_, used > kSmallTail);
}

void* Huge_Allocate(std::size_t bytes) {
  return bytes < kRegionFrom ? ::operator new(bytes) : map_region(mapped_size(bytes), true);
}

void Huge_Free(void* data, std::size_t bytes) noexcept {
  if (bytes < kRegionFrom) {
    ::operator delete(data);
  } else {
    unmap_region(data, mapped_size(bytes));
  }
}

Huge_Buffer::~Huge_Buffer() {
  if (data_ != nullptr) unmap_region(data_, mapped_);
}

Huge_Buffer::Huge_Buffer(Huge_Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

Huge_Buffer& Huge_Buffer::operator=(Huge_Buffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) unmap_region(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void Huge_Append_Integer(Huge_String& out, std::int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}
