// syscalls.h - the system calls that replace a file, behind one seam.
//
// Temp_File makes its calls through these wrappers, never directly, so that
// a test can make the Nth call of any one of them fail with a chosen errno
// and see that the failure is reported and nothing is left behind. Without a
// fault set, each wrapper is the system call itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

enum class Sys_Call {
  open_unnamed,  // open(O_TMPFILE)
  open_named,    // mkostemps
  fchmod,
  write,
  fsync,
  linkat,
  rename,
  unlink,
  fsync_dir,  // the fsync of the directory after the rename
};

struct Sys_Fault {
  Sys_Call call;
  unsigned nth;    // counted from 1, from the moment the fault is set
  int error;       // the errno the call fails with
  int signal = 0;  // instead: the call is made, then this signal is raised
};

// Makes the nth call of each fault's call fail (or raise its signal) from
// now on; an empty list removes every fault. Either way the counts of
// Sys_Calls_Made start again from 0.
void Sys_Set_Faults(std::vector<Sys_Fault> faults);

// How many times call was made (failed on purpose or not) since the faults were last set.
unsigned Sys_Calls_Made(Sys_Call call);

int Sys_Open_Unnamed(const char* dir, mode_t mode);
// mkostemps: the six X before the last suffix_length bytes of pattern made unique.
int Sys_Open_Named(char* pattern, int suffix_length);
int Sys_Fchmod(int fd, mode_t mode);
ssize_t Sys_Write(int fd, const void* data, std::size_t size);
int Sys_Fsync(int fd);
int Sys_Linkat(const char* from, const char* to);
int Sys_Rename(const char* from, const char* to);
int Sys_Unlink(const char* path);
// Opens dir and flushes it; -1 (errno set) when either fails.
int Sys_Fsync_Dir(const char* dir);
