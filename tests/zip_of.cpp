/*
 * Builds a ZIP archive in one pass over the entries, growing two strings side by side: local
 * headers with their data, and the central directory. The directory and its end record are joined
 * on last, once their offset and size are known.
 */
#include "zip_of.h"

#include <zlib.h>

std::string zip_of(std::span<const std::pair<std::string, std::string>> entries, bool deflated) {
  // Emits the low bytes of value, lowest first, dropping higher ones: le(20, 2) gives 0x14 0x00.
  const auto le = [](std::size_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  std::string zip, directory;
  for (const auto& [name, data] : entries) {
    std::string packed = data;
    if (deflated) {
      // Raw deflate, as ZIP holds it: no zlib header or trailer.
      z_stream stream{};
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
      // Room for the worst case lets the single Z_FINISH call below complete; total_out then trims
      // the excess.
      packed.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      stream.avail_in = static_cast<uInt>(data.size());
      stream.next_out = reinterpret_cast<Bytef*>(packed.data());
      stream.avail_out = static_cast<uInt>(packed.size());
      deflate(&stream, Z_FINISH);
      packed.resize(stream.total_out);
      deflateEnd(&stream);
    }
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // Version 2.0, no flags, the method, no time; the CRC and the sizes.
    const std::string fields = le(20, 2) + le(0, 2) + le(deflated ? 8 : 0, 2) + le(0, 4) +
                               le(crc, 4) + le(packed.size(), 4) + le(data.size(), 4) +
                               le(name.size(), 2) + le(0, 2);
    // Must run before zip grows, since zip.size() is this entry's local header offset: 0 for the
    // first, 33 after a stored "a" holding "hi" (30 + 1 + 2).
    directory += std::string("PK\x01\x02", 4) + le(20, 2) + fields + le(0, 2) + le(0, 2) +
                 le(0, 2) + le(0, 4) + le(zip.size(), 4) + name;
    zip += std::string("PK\x03\x04", 4) + fields + name + packed;
  }
  const std::size_t at = zip.size();
  return zip + directory + std::string("PK\x05\x06", 4) + le(0, 2) + le(0, 2) +
         le(entries.size(), 2) + le(entries.size(), 2) + le(directory.size(), 4) + le(at, 4) +
         le(0, 2);
}
