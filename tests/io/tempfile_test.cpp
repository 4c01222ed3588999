// Replacing a file when any one of its system calls fails: the failure is
// reported with its step and errno, the old file stays, and nothing is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "io/replace_file.h"
#include "io/syscalls.h"
#include "io/tempfile_names.h"
#include "support.h"

namespace {

struct Fault_Case {
  Sys_Call call;
  unsigned nth;
  int error;
  std::string message;  // Replace_Failure::what, or empty when the replacement succeeds
};

// Replaces dir/target (which holds "old") with "new"; unnamed as the system
// allows, or named when the unnamed open is refused first.
std::optional<Replace_Failure> replace_with_fault(const Temp_Dir& dir, bool named,
                                                  const Fault_Case& c) {
  write_file(dir / "target", "old");
  std::vector<Sys_Fault> faults{{c.call, c.nth, c.error}};
  if (named) faults.push_back({Sys_Call::open_unnamed, 1, EOPNOTSUPP});
  Sys_Set_Faults(faults);
  const std::string text = "new";
  auto failure = File_Replace(dir / "target", {std::as_bytes(std::span(text))}, "the file");
  Sys_Set_Faults({});
  return failure;
}

class Temp_File_Faults : public testing::TestWithParam<bool> {};

TEST_P(Temp_File_Faults, EveryFailedCallIsReportedAndLeavesTheOldFileAlone) {
  const bool named = GetParam();
  const std::vector<Fault_Case> cases{
      // Refused for want of permission, an unnamed file is not tried again with a name.
      {Sys_Call::open_unnamed, 1, EACCES, "cannot create a file in"},
      {Sys_Call::open_named, 1, ENOSPC, named ? "cannot create a file in" : ""},
      {Sys_Call::fchmod, 1, EIO, "cannot write the file"},
      // A file system that cannot hold a mode (FAT, exFAT) still takes the file.
      {Sys_Call::fchmod, 1, EPERM, ""},
      {Sys_Call::fchmod, 1, ENOSYS, ""},
      {Sys_Call::fchmod, 1, EOPNOTSUPP, ""},
      {Sys_Call::write, 1, ENOSPC, "cannot write the file"},
      {Sys_Call::fsync, 1, EIO, "cannot write the file"},
      {Sys_Call::linkat, 1, EMLINK, named ? "" : "cannot write the file"},
      {Sys_Call::rename, 1, EXDEV, "cannot replace the file"},
      // Once renamed, the new file is complete: a failed directory flush loses nothing.
      {Sys_Call::fsync_dir, 1, EIO, ""},
  };
  for (const Fault_Case& c : cases) {
    Temp_Dir dir;
    const auto failure = replace_with_fault(dir, named, c);
    const std::string what = std::to_string(static_cast<int>(c.call));
    if (c.message.empty()) {
      EXPECT_FALSE(failure) << what << ": " << failure->what;
      EXPECT_EQ(read_file(dir / "target"), "new") << what;
    } else {
      ASSERT_TRUE(failure) << what;
      EXPECT_TRUE(failure->what.starts_with(c.message)) << what << ": " << failure->what;
      EXPECT_EQ(failure->error, c.error) << what;
      EXPECT_EQ(read_file(dir / "target"), "old") << what;
    }
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"target"}) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Temp_File_Faults, testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Named" : "Unnamed"; });

// A replacement written a piece at a time: complete, it holds every piece;
// with its third write failed, or left unfinished, the old file stands and
// nothing is beside it; a write after a failure is refused.
TEST(File_Replacement, WrittenInPiecesReplacesOnlyOnceFinished) {
  const std::vector<std::string> pieces{"one ", "two ", "three ", "four"};
  struct Case {
    unsigned failed_write;  // 0: none
    bool finished;
  };
  for (const Case c : {Case{0, true}, Case{3, true}, Case{0, false}}) {
    Temp_Dir dir;
    write_file(dir / "target", "old");
    if (c.failed_write != 0) Sys_Set_Faults({{Sys_Call::write, c.failed_write, ENOSPC}});
    {
      File_Replacement replacement;
      ASSERT_FALSE(replacement.start(dir / "target", "the file"));
      for (const std::string& piece : pieces) replacement.write(std::as_bytes(std::span(piece)));
      if (c.finished) {
        const auto failure = replacement.finish();
        EXPECT_EQ(failure.has_value(), c.failed_write != 0);
        if (failure) {
          EXPECT_EQ(failure->what, "cannot write the file");
          EXPECT_EQ(failure->error, ENOSPC);
          EXPECT_EQ(Sys_Calls_Made(Sys_Call::write), 3u) << "nothing written after the failure";
        }
      }
    }
    Sys_Set_Faults({});
    const bool replaced = c.finished && c.failed_write == 0;
    EXPECT_EQ(read_file(dir / "target"), replaced ? "one two three four" : "old");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"target"});
  }
}

// A link candidate that exists already is skipped, not removed: it is not ours.
TEST(Temp_File, TakenLinkNameIsNeitherUsedNorRemoved) {
  Temp_Dir dir;
  write_file(dir / "target", "old");
  Sys_Set_Faults({{Sys_Call::linkat, 1, EEXIST}});
  const std::string text = "new";
  const auto failure = File_Replace(dir / "target", {std::as_bytes(std::span(text))}, "the file");
  EXPECT_EQ(Sys_Calls_Made(Sys_Call::linkat), 2u) << "another name is tried";
  EXPECT_EQ(Sys_Calls_Made(Sys_Call::unlink), 0u) << "the taken name is not ours to remove";
  Sys_Set_Faults({});
  EXPECT_FALSE(failure);
  EXPECT_EQ(read_file(dir / "target"), "new");
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"target"});
}

// Onto a card whose file system refuses the name, the message says the file
// was to be created (nothing stood there to replace) and suggests the cause.
TEST(Temp_File, ANameTheFileSystemRefusesIsSaidToBeCreatedNotReplaced) {
  Temp_Dir dir;
  Sys_Set_Faults({{Sys_Call::rename, 1, EPERM}});
  const std::string text = "new";
  const auto failure =
      File_Replace(dir / "Museum M\xC3\xA4rz.qrl", {std::as_bytes(std::span(text))}, "the file");
  Sys_Set_Faults({});
  ASSERT_TRUE(failure);
  EXPECT_EQ(
      failure->what,
      "cannot create the file as \"Museum M\xC3\xA4rz.qrl\": the file system there may refuse "
      "the name (a memory card's FAT refuses some characters; try a plain ASCII name)");
  EXPECT_EQ(failure->error, EPERM);
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

}  // namespace

// What a killed run left is swept by the next write into the same directory:
// files that no live run holds locked (a run in another PID namespace, whose
// process number means nothing here, included), another host's only once
// older than any run takes; never a live run's.
TEST(Temp_File, NextWriteSweepsHiddenFilesNoLiveRunHolds) {
  Temp_Dir dir;
  const auto mine = Temp_Name_Owner(Temp_Name(dir.path()).filename().string());
  ASSERT_TRUE(mine);
  const std::string host = mine->host;
  const std::string gone = ".qrlfs-" + host + "-999999-abcdefghij";
  const std::string gone_named = ".qrlfs-" + host + "-999999-Ab12Cd~3~0~target";
  const std::string live = ".qrlfs-" + host + "-" + std::to_string(getppid()) + "-abcdefghij";
  const std::string other_namespace = ".qrlfs-" + host + "-999999-klmnopqrst";
  const std::string other_host = ".qrlfs-elsewhere-42-abcdefghij";
  const std::string other_host_stale = ".qrlfs-elsewhere-42-uvwxyz0123";
  const std::string older_form = ".qrlfs-Ab12Cd";
  for (const std::string& name :
       {gone, gone_named, live, other_namespace, other_host, other_host_stale, older_form}) {
    write_file(dir / name, "left");
  }
  const auto two_hours_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(dir / other_host_stale, two_hours_ago);
  // Live runs hold their files locked, whatever their names say.
  std::vector<int> held;
  for (const std::string& name : {live, other_namespace}) {
    held.push_back(::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
  }
  const std::string text = "new";
  EXPECT_FALSE(File_Replace(dir / "target", {std::as_bytes(std::span(text))}, "the file"));
  for (const int fd : held) ::close(fd);
  std::vector<std::string> kept{live, other_namespace, other_host, older_form, "target"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(list_dir(dir.path()), kept);
  EXPECT_EQ(read_file(dir / "target"), "new");
}

// A hidden name records what the file is to become; a target too long for
// that leaves the record out.
TEST(Temp_File, HiddenNamesRecordTheirReplacement) {
  const std::string bytes = "QRLFS and more";
  const Temp_Record record{"harbour.ini.qrl", bytes.size(),
                           Temp_Hash(TEMP_HASH_START, std::as_bytes(std::span(bytes)))};
  const std::string name = Temp_Name("d", record).filename().string();
  const auto read = Temp_Name_Record(name);
  ASSERT_TRUE(read) << name;
  EXPECT_EQ(read->target, "harbour.ini.qrl");
  EXPECT_EQ(read->size, bytes.size());
  EXPECT_EQ(read->hash, record.hash);
  EXPECT_TRUE(Temp_Name_Owner(name));
  EXPECT_FALSE(Temp_Name_Record(Temp_Name("d").filename().string()));
  const std::string long_target(250, 't');
  EXPECT_FALSE(Temp_Name_Record(Temp_Name("d", {long_target, 1, 2}).filename().string()));
  for (const char* other :
       {".qrlfs-h-1-abc~x~0~t", ".qrlfs-h-1-abc~1~0~", ".qrlfs-h-1-abc~1~zz~t"}) {
    EXPECT_FALSE(Temp_Name_Record(other)) << other;
  }
}

TEST(Temp_File, HiddenNamesCarryHostAndProcess) {
  const auto owner = Temp_Name_Owner(Temp_Name("d").filename().string());
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->pid, static_cast<unsigned long>(getpid()));
  EXPECT_FALSE(owner->host.empty());
  EXPECT_EQ(owner->host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789-_"),
            std::string::npos);
  const auto dashed = Temp_Name_Owner(".qrlfs-my-laptop.local-42-abc");
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->host, "my-laptop.local");
  EXPECT_EQ(dashed->pid, 42u);
  for (const char* other : {".qrlfs-abc", ".qrlfs--1-abc", ".qrlfs-h-x1-abc", "qrlfs-h-1-a"}) {
    EXPECT_FALSE(Temp_Name_Owner(other)) << other;
  }
}
