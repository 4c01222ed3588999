// replace_file.h - replacing a file so that nothing is lost, whatever happens.
//
// The new content goes to a Temp_File (io/tempfile.h) in the target's own
// directory, which is renamed over the target once complete and durable, so
// the target's name always holds the complete old file or the complete new one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "io/huge_pages.h"
#include "io/tempfile.h"

struct Replace_Failure {
  std::string what;  // "cannot write <noun>", "cannot replace <noun>", ...
  int error;         // errno
};

// What a symlink at the target means.
enum class Links {
  follow,   // the user named the path: replace the file the link leads to
  replace,  // a fixed name (output.log): replace the link itself, never write through it
};

// Replaces the file at target with the parts written one after another.
// noun names the file in messages ("the mark file"). With Links::follow a
// symlink at target is followed, and its final target is replaced in that
// file's directory; a link in a sticky, world-writable directory (such as
// /tmp) that belongs to neither us nor the directory's owner is refused, as
// the kernel's protected_symlinks would. An existing file keeps its
// permission bits (never setuid, setgid or sticky); a new one gets 0666
// less the umask. On failure the old file is untouched and no temporary
// file is left.
//
// What is no regular file (a device, a FIFO) and a name of a descriptor
// (File_Descriptor_Named) are written in place, not replaced.
//
// With written, a descriptor open for reading and standing where this call's
// bytes start is stored there: it reads the file this call wrote, whatever
// the name holds later. It stays closed for a device or a pipe.
std::optional<Replace_Failure> File_Replace(const std::filesystem::path& target,
                                            std::initializer_list<std::span<const std::byte>> parts,
                                            std::string_view noun, Links links = Links::follow,
                                            File_Descriptor* written = nullptr);

// The same, written as it goes, for a text too long to hold: start(), then
// write() any number of times, then finish(). Where the card's driver needs
// the whole file again at the end (a rename that is not atomic, where the
// target is written anew), the bytes are held until finish(). One destroyed
// unfinished leaves the old file as it was and nothing beside it.
class File_Replacement {
 public:
  File_Replacement() = default;
  File_Replacement(const File_Replacement&) = delete;
  File_Replacement& operator=(const File_Replacement&) = delete;

  // Begins replacing target; the failure when no file can be made there.
  std::optional<Replace_Failure> start(const std::filesystem::path& target, std::string_view noun,
                                       Links links = Links::follow,
                                       File_Descriptor* written = nullptr);
  // Appends bytes; false (errno set) once a write failed, which finish() reports.
  bool write(std::span<const std::byte> bytes);
  // Puts the complete file under the target's name; the failure of any write or of that.
  std::optional<Replace_Failure> finish();

 private:
  enum class Way { none, in_place, as_it_goes, held };
  std::optional<Replace_Failure> commit();

  Way way_ = Way::none;
  std::string noun_;
  std::filesystem::path target_;
  std::filesystem::path dir_;
  mode_t mode_ = 0666;
  File_Descriptor* written_ = nullptr;
  File_Descriptor owned_;       // a device opened in place
  int place_ = -1;              // where in-place bytes go
  long long place_start_ = -1;  // where they start in a regular file, for written
  Temp_File file_;
  Huge_String held_;
  std::optional<Replace_Failure> failure_;
};

// The descriptor that name (UTF-8) stands for: standard output's
// (Console_Stdout_Descriptor) for "-", /dev/stdout, /dev/fd/1,
// /proc/self/fd/1 and a name of the file standard output writes to; 2 for
// /dev/stderr; N for /dev/fd/N and /proc/self/fd/N. -1 for any other name.
int File_Descriptor_Named(std::string_view name);

// True when name stands for standard output (File_Descriptor_Named).
bool File_Names_Stdout(std::string_view name);
