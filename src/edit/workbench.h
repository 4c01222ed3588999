// workbench.h - a map being edited: its marks as the author has them, every
// change checked by the import's own rules, saved as the commands save.
//
// The workbench holds the marks of one description (none when the file does
// not exist yet), each with its texts as typed, and a version that every
// change raises. check() runs the marks through the import's builder
// (import/builder.h) as a file of marks would run, so that the fitting of
// texts, the refusals and the names cut alike are judged by the same code
// and in the same words as qrlfs-import's; each message belongs to the mark
// it is about. save() writes the description renumbered from 0 (the
// import's writer), and with a mark file named, the mark file (the
// converter's writer), each replaced safely; a file that changed on disk
// since it was read or last saved is written only when the caller says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/diagnostics.h"
#include "marks/marks.h"

// A mark as the author has it: a pixel that may lie beyond 32 bits, texts
// of any length, each judged by check().
struct Edit_Mark {
  std::int64_t x = 0, y = 0;
  std::string name, tel, info;
  bool operator==(const Edit_Mark&) const = default;
};

// One change: move, retext (one field, by its MARK_FIELDS index), add (at
// index, which may be the end) or remove mark index.
struct Edit_Change {
  enum class Kind { move, retext, add, remove } kind;
  std::size_t index = 0;
  Edit_Mark mark;         // move: x and y; add: all of it
  std::size_t field = 0;  // retext
  std::string text;       // retext
};

// What the rules say of the marks: the marks as the converter will have
// them (texts fitted), and each message with its mark (nullopt: the map's).
struct Edit_Check {
  Marks marks;
  struct Message {
    std::optional<std::size_t> mark;
    Severity severity;
    std::string text;
  };
  std::vector<Message> messages;
  bool refused = false;  // an error: nothing can be saved
};

// Where a file stood when it was read or last written: a change since shows in any of the three.
struct Edit_Stamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  std::uint64_t hash = 0;
  bool exists = false;
  bool operator==(const Edit_Stamp&) const = default;
};

struct Edit_Files {
  std::filesystem::path description;
  std::optional<std::filesystem::path> mark_file;  // -o
};

class Workbench {
 public:
  explicit Workbench(Edit_Files files) : files_(std::move(files)) {}

  // Reads the description as qrlfs-import reads one; a missing file is an
  // empty map. False, with the messages, when it cannot be read.
  bool load(Diagnostics& messages);

  std::uint64_t version() const { return version_; }
  const std::vector<Edit_Mark>& marks() const { return marks_; }
  const std::string& map_name() const { return map_name_; }
  const Edit_Files& files() const { return files_; }
  // Whether a change was made since the last load or save.
  bool dirty() const { return saved_version_ != version_; }

  // Applies change; false, with why, when it names no mark there is (or
  // adds past the last a map holds).
  bool apply(const Edit_Change& change, std::string& why);

  Edit_Check check() const;

  // The files that changed on disk since they were read or last saved.
  std::vector<std::filesystem::path> changed_on_disk() const;

  // What a save did: nothing when refused (the check's errors) or when a
  // file changed on disk and overwrite was not given (changed lists them);
  // else the files written, or the first failure.
  struct Saved {
    bool written = false;
    std::vector<std::filesystem::path> changed;
    std::vector<std::string> messages;  // as the commands print them
  };
  Saved save(bool overwrite);

 private:
  Edit_Files files_;
  std::vector<Edit_Mark> marks_;
  std::string map_name_;
  std::uint64_t version_ = 1;
  std::uint64_t saved_version_ = 1;
  Edit_Stamp description_stamp_, mark_file_stamp_;
};

// Where path stands now (Edit_Stamp).
Edit_Stamp Edit_Stamp_Of(const std::filesystem::path& path);
