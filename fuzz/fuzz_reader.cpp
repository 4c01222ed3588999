// Arbitrary bytes as a mark file for the device-side reader: it never reads
// outside the file, refuses what the commands' reader refuses, and every
// text it hands out is terminated within its field.
#include <cstring>

#include "fuzz_support.h"
#include "qrlfs_reader.h"

namespace {

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
};

extern "C" int read_memory(void* ctx, uint32_t offset, void* buf, uint32_t len) {
  const auto& m = *static_cast<const Memory*>(ctx);
  if (offset > m.size || len > m.size - offset) finding("a read outside the file");
  std::memcpy(buf, m.data + offset, len);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Memory memory{data, size};
  qrlfs_reader reader;
  if (qrlfs_open(&reader, read_memory, &memory, static_cast<uint32_t>(size)) != 0) return 0;
  if (qrlfs_count(&reader) > QRLFS_MAX_MARKS ||
      size < 32 + 263 * std::size_t{qrlfs_count(&reader)}) {
    finding("a file accepted that cannot hold its marks");
  }
  for (uint32_t i = 0; i <= qrlfs_count(&reader) && i < 64; ++i) {
    qrlfs_mark mark;
    const int error = qrlfs_read_mark(&reader, i, &mark);
    if ((error == 0) != (i < qrlfs_count(&reader))) finding("a mark read past the count");
    if (error == 0 && (std::memchr(mark.name, 0, sizeof mark.name) == nullptr ||
                       std::memchr(mark.tel, 0, sizeof mark.tel) == nullptr ||
                       std::memchr(mark.info, 0, sizeof mark.info) == nullptr)) {
      finding("a text without its NUL");
    }
  }
  return 0;
}
