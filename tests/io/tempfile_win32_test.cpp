// The Windows temporary file: held so that no other process can remove it
// while its run lives, and swept once no run holds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "io/replace_file.h"
#include "io/tempfile.h"
#include "io/tempfile_names.h"
#include "support.h"

namespace {

// The hidden files in dir.
std::vector<std::string> hidden_in(const Temp_Dir& dir) {
  std::vector<std::string> hidden;
  for (const std::string& name : list_dir(dir.path())) {
    if (name.starts_with(".qrlfs-")) hidden.push_back(name);
  }
  return hidden;
}

// A sweeper in another process (one in another container, whose process
// numbers mean nothing here) deletes a name by its path: a live run's file
// refuses it, and the run still puts its file in place; an unfinished one
// leaves nothing.
TEST(Temp_File_Windows, NoOtherProcessCanRemoveALiveRunsFile) {
  for (const bool finished : {true, false}) {
    Temp_Dir dir;
    write_file(dir / "target", "old");
    {
      Temp_File file;
      ASSERT_TRUE(file.create(dir.path()));
      const std::string text = "new";
      ASSERT_TRUE(file.write(std::as_bytes(std::span(text))));
      ASSERT_TRUE(file.flush());
      const auto hidden = hidden_in(dir);
      ASSERT_EQ(hidden.size(), 1u);
      EXPECT_FALSE(::DeleteFileW((dir / hidden.front()).c_str()));
      EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      if (finished) {
        EXPECT_TRUE(file.commit(dir / "target"));
      }
    }
    EXPECT_EQ(read_file(dir / "target"), finished ? "new" : "old");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"target"});
  }
}

// What runs left is swept by the next write, but for a file a live run
// holds, whatever process number its name carries; a name whose process
// runs, or another host's, only once older than any run takes.
TEST(Temp_File_Windows, NextWriteSweepsHiddenFilesNoLiveRunHolds) {
  Temp_Dir dir;
  const auto mine = Temp_Name_Owner(Temp_Name(dir.path()).filename().string());
  ASSERT_TRUE(mine);
  const std::string host = mine->host;
  const std::string gone = ".qrlfs-" + host + "-999999-abcdefghij";
  const std::string held = ".qrlfs-" + host + "-999998-abcdefghij";
  const std::string other_host = ".qrlfs-elsewhere-42-abcdefghij";
  const std::string other_host_stale = ".qrlfs-elsewhere-42-uvwxyz0123";
  for (const std::string& name : {gone, held, other_host, other_host_stale}) {
    write_file(dir / name, "left");
  }
  const auto two_hours_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(dir / other_host_stale, two_hours_ago);
  // A live run holds its file as Temp_File does: no leave to delete it.
  const HANDLE holder =
      ::CreateFileW((dir / held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string text = "new";
  EXPECT_FALSE(File_Replace(dir / "target", {std::as_bytes(std::span(text))}, "the file"));
  ::CloseHandle(holder);
  EXPECT_EQ(hidden_in(dir), (std::vector<std::string>{held, other_host}));
  EXPECT_EQ(read_file(dir / "target"), "new");
}

}  // namespace
