// Linked into the commands' fault-table builds only: sets the faults that
// the QRLFS_FAULT environment variable names before main runs, so that a
// test can fail any system call of a real command's write path.
//
//   QRLFS_FAULT=CALL:N:WHAT[,CALL:N:WHAT...]
//   CALL  open_unnamed open_named fchmod write fsync linkat rename unlink fsync_dir
//   WHAT  an errno name (ENOSPC EIO EXDEV EPERM EACCES EOPNOTSUPP ...) or a
//         signal name (SIGINT SIGTERM SIGHUP SIGKILL SIGSTOP)
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "io/syscalls.h"

namespace {

const std::map<std::string, Sys_Call> kCalls{{"open_unnamed", Sys_Call::open_unnamed},
                                             {"open_named", Sys_Call::open_named},
                                             {"fchmod", Sys_Call::fchmod},
                                             {"write", Sys_Call::write},
                                             {"fsync", Sys_Call::fsync},
                                             {"linkat", Sys_Call::linkat},
                                             {"rename", Sys_Call::rename},
                                             {"unlink", Sys_Call::unlink},
                                             {"fsync_dir", Sys_Call::fsync_dir}};
const std::map<std::string, int> kErrors{
    {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EXDEV", EXDEV},   {"EPERM", EPERM},
    {"EACCES", EACCES}, {"ENOSYS", ENOSYS}, {"EMLINK", EMLINK}, {"EOPNOTSUPP", EOPNOTSUPP}};
const std::map<std::string, int> kSignals{{"SIGINT", SIGINT},
                                          {"SIGTERM", SIGTERM},
                                          {"SIGHUP", SIGHUP},
                                          {"SIGKILL", SIGKILL},
                                          {"SIGSTOP", SIGSTOP}};

[[maybe_unused]] const bool kFaultsSet = [] {
  const char* spec = std::getenv("QRLFS_FAULT");
  if (spec == nullptr) return false;
  std::vector<Sys_Fault> faults;
  std::istringstream list(spec);
  for (std::string item; std::getline(list, item, ',');) {
    std::istringstream parts(item);
    std::string call, nth, what;
    std::getline(parts, call, ':');
    std::getline(parts, nth, ':');
    std::getline(parts, what);
    Sys_Fault fault{kCalls.at(call), static_cast<unsigned>(std::stoul(nth)), 0};
    if (kSignals.contains(what)) {
      fault.signal = kSignals.at(what);
    } else {
      fault.error = kErrors.at(what);
    }
    faults.push_back(fault);
  }
  Sys_Set_Faults(faults);
  return true;
}();

}  // namespace
