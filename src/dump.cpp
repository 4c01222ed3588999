// qrlfs-dump - lists a mark file the way a device will read it.
//
//   qrlfs-dump <file.qrl>
//
// Loads the file and writes the listing "output.log" in the current
// directory. Exit status: 0 when the file was listed; 1 when it cannot be
// opened or is refused, or the listing cannot be written (a line on standard
// error says why); 2 without an argument.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "qrlfs_file.h"

namespace {

int fail(const std::string& line) {
  std::fflush(stdout);
  std::fputs((line + "\n").c_str(), stderr);
  return 1;
}

// The whole command; main only catches what the library throws.
int dump(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: qrlfs-dump <file.qrl>\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  const QRLFS_Dump dump = Read_QRLFS(path);
  const std::string count = std::to_string(dump.count);
  switch (dump.status) {
    case QRLFS_Status::listed:
      return 0;
    case QRLFS_Status::cannot_open:
      return fail(path + ": error: cannot open: " + std::strerror(dump.error));
    case QRLFS_Status::bad_magic:
      return fail(path + ": error: not a mark file (it does not start with \"QRLFS\")");
    case QRLFS_Status::too_many:
      return fail(path + ": error: mark count " + count + " is above the " +
                  std::to_string(MAX_GEOMARK) + " a map can hold");
    case QRLFS_Status::truncated:
      if (dump.file_size < QRLFS_HEAD_SIZE) {
        return fail(path + ": error: file is " + std::to_string(dump.file_size) +
                    " bytes, shorter than its 32-byte header");
      }
      return fail(path + ": error: file is " + std::to_string(dump.file_size) +
                  " bytes, too short for its " + count + " marks");
    case QRLFS_Status::cannot_list:
      return fail(std::string("output.log: error: cannot write the listing: ") +
                  std::strerror(dump.error));
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The standard library reports running out of memory by throwing: say so
  // rather than abort.
  try {
    return dump(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qrlfs-dump: error: %s\n", e.what());
    return 1;
  }
}
