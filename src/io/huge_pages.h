// huge_pages.h - memory that the kernel may back with 2 MiB pages.
//
// On the machines this runs on, the first touch of a 4 KiB page costs
// microseconds; the mark tables and a large description touch hundreds of
// them. A region aligned to 2 MiB and marked MADV_HUGEPAGE takes one fault a
// 2 MiB page instead. Where transparent huge pages are off or the advice is
// refused, the same region works with ordinary pages. A region's tail of up
// to 256 KiB stays in ordinary pages rather than take a whole huge page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Huge_Buffer {
 public:
  Huge_Buffer() = default;
  // size zero-filled bytes; throws std::bad_alloc when there is no memory.
  explicit Huge_Buffer(std::size_t size) : Huge_Buffer(size, size) {}
  // The same, for a caller that expects to touch only the first used bytes:
  // when they are no more than the small tail above, the region stays in
  // ordinary pages, as one huge page would cost more than the few it needs.
  Huge_Buffer(std::size_t size, std::size_t used);
  ~Huge_Buffer();
  Huge_Buffer(Huge_Buffer&& other) noexcept;
  Huge_Buffer& operator=(Huge_Buffer&& other) noexcept;
  Huge_Buffer(const Huge_Buffer&) = delete;
  Huge_Buffer& operator=(const Huge_Buffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // the length of the mapping at data_
};

// Memory for a container that may grow large: a request of 256 KiB or more
// takes a region of its own, as a Huge_Buffer does; a smaller one comes
// from operator new. Huge_Free takes the size Huge_Allocate was given.
void* Huge_Allocate(std::size_t bytes);
void Huge_Free(void* data, std::size_t bytes) noexcept;

template <class T>
struct Huge_Allocator {
  using value_type = T;
  Huge_Allocator() = default;
  template <class U>
  Huge_Allocator(const Huge_Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Huge_Allocate(n * sizeof(T))); }
  void deallocate(T* data, std::size_t n) noexcept { Huge_Free(data, n * sizeof(T)); }
  friend bool operator==(const Huge_Allocator&, const Huge_Allocator&) { return true; }
};

// Text that may grow to megabytes: an export's output, a file read whole.
using Huge_String = std::basic_string<char, std::char_traits<char>, Huge_Allocator<char>>;

// Appends a whole number in decimal, as the writers of such text do.
void Huge_Append_Integer(Huge_String& out, std::int64_t value);
