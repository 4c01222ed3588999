// The write path of every command with one system call failed or
// interrupted on purpose: each row is a call, an errno or a signal, and the
// unnamed or the named temporary file. An error is reported with its reason
// and keeps the old file; a signal leaves the old file or the new one; and
// nothing is left behind, but for a SIGKILL's hidden file, which the next
// run into the same directory sweeps.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace {

struct Command_Case {
  const char* name;
  std::string bin;
  std::vector<std::string> args;  // writing out.x
  std::string noun;               // in its messages
  std::string input, input_bytes, new_bytes;
};

const std::string kThreeQrl = read_file(FIXTURES_DIR "/convert/three.qrl");
const std::string kCsv = "X,Y,Name,Tel,Info\r\n1,2,Pier,111,Old stone pier\r\n";

// A mark file whose page is written in many pieces: 2,000 marks.
std::string many_marks_qrl() {
  Temp_Dir dir;
  std::string ini = "[MapInfo]\nB=1\nGeoMark=1\n";
  for (int i = 0; i < 2000; ++i) {
    ini += "[GeoMark" + std::to_string(i) + "]\nX=" + std::to_string(i) +
           "\nY=" + std::to_string(i) + "\nName=Mark " + std::to_string(i) +
           "\nTel=1\nInfo=" + std::string(100, 'i') + "\n";
  }
  write_file(dir / "m.ini", ini);
  run({QRLFS_BIN, "-q", "m.ini", "-o", "m.qrl"}, {.cwd = dir.path()});
  return read_file(dir / "m.qrl");
}

std::vector<Command_Case> commands() {
  return {
      {"qrlfs",
       QRLFS_FAULTS_BIN,
       {"-q", "-o", "out.x", "in"},
       "the mark file",
       "in",
       read_file(FIXTURES_DIR "/convert/three.ini"),
       kThreeQrl},
      {"qrlfs-dump",
       QRLFS_DUMP_FAULTS_BIN,
       {"--format", "csv", "-o", "out.x", "in"},
       "the output",
       "in",
       kThreeQrl,
       ""},
      {"qrlfs-dump, written as it goes",
       QRLFS_DUMP_FAULTS_BIN,
       {"--format", "html", "-o", "out.x", "in"},
       "the output",
       "in",
       many_marks_qrl(),
       ""},
      {"qrlfs-import",
       QRLFS_IMPORT_FAULTS_BIN,
       {"-o", "out.x", "in"},
       "the description",
       "in",
       kCsv,
       ""},
  };
}

enum class Expect { error, old_file, new_file };

struct Row {
  std::string call;
  std::string what;  // an errno or a signal name
  Expect expect;
  bool leaves_hidden_file = false;
};

// What each call's fault does, on the unnamed or the named path. A signal
// comes just after its call is made.
std::vector<Row> rows(bool named) {
  std::vector<std::string> calls{"fchmod", "write", "fsync", "rename", "fsync_dir"};
  calls.insert(calls.begin(), named ? "open_named" : "open_unnamed");
  if (!named) calls.insert(calls.end() - 2, "linkat");
  std::vector<Row> out;
  for (const std::string& call : calls) {
    // Once the rename is made, the new file is complete: a failed directory
    // flush loses nothing, and a signal finds the new file in place.
    const bool failed_after_rename = call == "fsync_dir";
    const bool signalled_after_rename = call == "rename" || call == "fsync_dir";
    out.push_back({call, call == "fchmod" ? "EIO" : "ENOSPC",
                   failed_after_rename ? Expect::new_file : Expect::error});
    const Expect signalled = signalled_after_rename ? Expect::new_file : Expect::old_file;
    for (const std::string signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
      out.push_back({call, signal, signalled});
    }
    // A SIGKILL cannot be caught: a hidden file that has a name stays, from
    // the link to the rename on the unnamed path, and from its creation to
    // the rename on the named path (which only file systems without unnamed
    // files take).
    const bool has_name = named || call == "linkat";
    out.push_back({call, "SIGKILL", signalled, has_name && !signalled_after_rename});
  }
  return out;
}

class Fault_Table : public testing::TestWithParam<bool> {};

TEST_P(Fault_Table, EveryCommandKeepsOldOrNewAndLeavesNothing) {
  const bool named = GetParam();
  for (const Command_Case& command : commands()) {
    Temp_Dir dir;
    write_file(dir / command.input, command.input_bytes);
    // The new file, as the command writes it with no fault.
    std::vector<std::string> argv{command.bin};
    argv.insert(argv.end(), command.args.begin(), command.args.end());
    ASSERT_EQ(run(argv, {.cwd = dir.path()}).status, 0) << command.name;
    const std::string new_bytes = read_file(dir / "out.x");
    for (const Row& row : rows(named)) {
      const std::string what =
          std::string(command.name) + (named ? " named " : " unnamed ") + row.call + " " + row.what;
      write_file(dir / "out.x", "old");
      std::string fault = row.call + ":1:" + row.what;
      if (named) fault = "open_unnamed:1:EOPNOTSUPP," + fault;
      const Run_Result r = run(argv, {.cwd = dir.path(), .env = {"QRLFS_FAULT=" + fault}});
      const std::string now = read_file(dir / "out.x");
      if (row.what.starts_with("SIG")) {
        EXPECT_NE(r.signal, 0) << what;
        EXPECT_EQ(now, row.expect == Expect::new_file ? new_bytes : "old") << what;
      } else if (row.expect == Expect::error) {
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_NE(r.err.find("out.x: error: cannot "), std::string::npos) << what << ": " << r.err;
        const std::string reason = row.what == "EIO" ? std::strerror(EIO) : std::strerror(ENOSPC);
        EXPECT_NE(r.err.find(": " + reason + "\n"), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(now, "old") << what;
      } else {
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(now, new_bytes) << what;
      }
      std::vector<std::string> hidden;
      for (const std::string& name : list_dir(dir.path())) {
        if (name.starts_with(".qrlfs-")) hidden.push_back(name);
      }
      EXPECT_EQ(hidden.size(), row.leaves_hidden_file ? 1u : 0u) << what;
      // The next run into the directory sweeps what the killed one left.
      if (!hidden.empty()) {
        EXPECT_EQ(run(argv, {.cwd = dir.path()}).status, 0) << what;
      }
      EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{command.input, "out.x"})) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Fault_Table, testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Named" : "Unnamed"; });

}  // namespace
