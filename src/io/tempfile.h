// tempfile.h - a new file that takes a target's name only once it is complete.
//
// A Temp_File is made in the target's directory, written, flushed to disk and
// renamed over the target, so the target's name always holds the complete
// old file or the complete new one. Its states:
//
//            create()                                  flush()                   commit()
//   EMPTY ------------> UNNAMED --write()--> (fsync, linkat to a hidden name) --> NAMED ------>
//   DONE
//        \                                                                        ^  (rename)
//         \---------------> NAMED --write()--> (fsync) ---------------------------'
//          (mkostemps, where O_TMPFILE is refused)
//
//   UNNAMED  an open file without a name: a process killed now leaves nothing.
//   NAMED    a hidden ".qrlfs-<host>-<pid>-..." name that is ours, which
//            records the target, size and hash (io/tempfile_names.h). The
//            file is locked (flock) from its creation to the end of commit(),
//            so that no other run takes it for left behind. The name is
//            registered for the signal handler only once the file exists
//            under it, and SIGINT, SIGTERM and SIGHUP are blocked from just
//            before the file is named until its name is registered, so a
//            signal removes every file we named and nothing else.
//   leaving NAMED other than by commit (a failure, or the destructor): the
//            name is unlinked, then deregistered, so that a signal between
//            the two still finds it.
//
// Where a rename over a file is not known to be atomic (FAT and exFAT, a
// FUSE driver: any file system but the local disks' own), commit() removes
// the target first and writes it anew from the complete new file, which it
// removes last, so that a pulled card leaves the old file, or the complete
// new file under its hidden name (the target maybe torn), never a torn file
// alone. create()
// first sweeps the hidden files in the directory that no live run holds
// (Temp_Sweep): one whose name records a complete file, on such a file
// system, has its replacement finished; every other one is removed. All
// system calls go through io/syscalls.h.
//
// On Windows (tempfile_win32.cpp) the file is NAMED from the start and held
// open without leave for any other process to delete it, which is the lock
// a sweep asks about; Ctrl-C, Ctrl-Break and closing the console mark it to
// go with the process, and commit() renames it through its own handle (so
// it is never without one) and flushes, retrying for a moment while another
// program (a virus scanner) holds the target.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "io/file.h"
#include "io/tempfile_names.h"

// A file descriptor that closes itself.
class File_Descriptor {
 public:
  File_Descriptor() = default;
  explicit File_Descriptor(int fd) : fd_(fd) {}
  ~File_Descriptor();
  File_Descriptor(File_Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File_Descriptor& operator=(File_Descriptor&& other) noexcept;
  int get() const { return fd_; }
  // A stream that reads the same file from where this descriptor stands (a
  // Temp_File's reader: its start), whatever names it has now; null (errno
  // set) when it cannot be opened.
  File read_stream() const;

 private:
  int fd_ = -1;
};

class Temp_File {
 public:
  Temp_File() = default;
  ~Temp_File();
  Temp_File(const Temp_File&) = delete;
  Temp_File& operator=(const Temp_File&) = delete;

  // Creates the file in dir, without a name where the file system allows;
  // describe, asked only when the file needs a name, says what it is to
  // become (its target's name, size and hash), so that the content is
  // hashed only where a hidden name records it. False, with errno set, when
  // no file could be created.
  bool create(const std::filesystem::path& dir, const std::function<Temp_Record()>& describe = {});

  // Sets the file's permission bits (never setuid, setgid or sticky); false
  // with errno set on failure. A file system that cannot hold a mode
  // (EPERM, ENOSYS, EOPNOTSUPP, EINVAL) is no failure.
  bool set_mode(mode_t mode);

  // Appends bytes, which must stay as they are until commit() where it
  // writes the target anew (!Temp_File_Renames); false with errno set on
  // failure.
  bool write(std::span<const std::byte> bytes);

  // Makes the content durable and gives the file its hidden name; false
  // with errno set on failure.
  bool flush();

  // A descriptor open for reading on the file, for after the commit.
  File_Descriptor reader() const;

  // Renames the flushed file over target and makes the rename durable.
  // False with errno set when the rename fails; the target is untouched.
  bool commit(const std::filesystem::path& target);

 private:
  // commit() where a rename is not atomic; fd holds the file's lock.
  bool commit_by_copy(int fd, const std::filesystem::path& target);
  // Unlinks a name that is ours, then forgets it.
  void remove_name();

  std::filesystem::path dir_;
  Temp_Record record_;
  bool renames_ = true;                            // Temp_File_Renames(dir_)
  std::vector<std::span<const std::byte>> parts_;  // what write() was given, where !renames_
  int fd_ = -1;
  std::filesystem::path name_;  // empty until the file has a name of ours
};

// Whether commit() in dir renames the file over the target (the local
// disks, Windows), rather than writing the target anew from the bytes
// write() was given (a card's FAT or exFAT, a FUSE driver).
bool Temp_File_Renames(const std::filesystem::path& dir);

// Writes all of bytes to fd (through io/syscalls.h), going on after a short
// write or an interruption; false with errno set on failure.
bool File_Write_All(int fd, std::span<const std::byte> bytes);

// Prepares the process for Temp_File: SIGINT, SIGTERM and SIGHUP remove the
// named temporary file before the process dies of the signal (so the shell
// sees 128+N); SIGXFSZ and SIGPIPE are ignored, so that a file-size limit or
// a closed pipe turns into a write error that is reported and cleaned up.
// A signal the caller's parent set to be ignored stays ignored.
void Temp_File_Install_Handlers();

// Finishes or removes the hidden files that runs which are gone left in dir
// (what create() does first); what it did.
Temp_Swept Temp_File_Recover(const std::filesystem::path& dir);
