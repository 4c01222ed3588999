// support.h - temporary directories, file helpers and a process runner for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/export.h"
#include "reference/front.h"
#include "marks/marks.h"
#include "zip_of.h"

// A fresh directory under the system's temporary directory, removed with its content.
class Temp_Dir {
 public:
  Temp_Dir();
  ~Temp_Dir();
  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// Turns the LF line ends of a test's text into the CRLF a description has.
std::string crlf(std::string_view text);

struct Run_Result {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // the child's peak resident set
  int signal = 0;       // the signal that ended it, if one did
};

struct Run_Options {
  std::filesystem::path cwd;          // empty: the test's own
  long file_size_limit = -1;          // RLIMIT_FSIZE in bytes; -1: none
  std::filesystem::path stdout_file;  // standard output goes there instead of the pipe
  bool close_stdout =
      false;  // the reader of standard output goes away at once, as `| head -0` would
  std::vector<std::string> env;  // NAME=VALUE set for the child
  // max_rss_kb is the program's own, measured by /usr/bin/time: a child forked from this
  // process counts the test's own pages until it execs, which a small input's bound is below.
  bool own_peak = false;
};

// Runs a program with its arguments and collects its exit status and output.
Run_Result run(const std::vector<std::string>& argv, const Run_Options& options = {});

// The program named name on PATH; empty when there is none.
std::string on_path(std::string_view name);

// Lists the names of the files in dir, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

// A test's description turned into a name gtest accepts: letters and digits kept, the rest '_'.
std::string test_name(std::string_view what);

// One mark as a test writes it down: the front's record, its two records'
// fields side by side.
using Test_Mark = QRLFS_Entry;

// The marks as the one value that carries them.
Marks marks_of(const std::vector<Test_Mark>& marks);

// What a writer (an export, in its Export_Format's form) appends to an empty sink.
std::string exported(void (*write)(const Marks&, const Export_Options&, Export_Warnings&,
                                   Text_Sink&),
                     const Marks& marks, const Export_Options& options, Export_Warnings& warnings);

// Mark i of marks, its two records side by side.
Test_Mark mark_at(const Marks& marks, std::size_t i);
