// workbench.h - a map being edited: its marks and control points as the
// author has them, every change checked by the import's own rules, saved as
// the commands save.
//
// The workbench holds the marks of one description (none when the file does
// not exist yet), each with its texts as typed, and a version that every
// change raises. check() runs the marks through the import's builder
// (import/builder.h) as a file of marks would run, so that the fitting of
// texts, the refusals and the names cut alike are judged by the same code
// and in the same words as qrlfs-import's; each message belongs to the mark
// it is about. Control points (a pixel and a latitude and longitude as
// typed or pasted, lat_lon_text.h) are fitted as qrlfs-import fits a control
// file, each judged by the others, and the fit places what a file dropped
// onto the page brings (import()). save() writes the description renumbered from 0 (the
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
#include "place/picture.h"
#include "place/place.h"

// A mark as the author has it: a pixel that may lie beyond 32 bits, texts
// of any length, each judged by check().
struct Edit_Mark {
  std::int64_t x = 0, y = 0;
  std::string name, tel, info;
  bool operator==(const Edit_Mark&) const = default;
};

// A control point as the author placed it: its pixel, and where it lies as typed.
struct Edit_Control {
  double x = 0, y = 0;
  std::string at;  // "48.1410, 11.5660", or as a web map copies it; empty until typed
  bool operator==(const Edit_Control&) const = default;
};

// One change: move, retext (one field, by its MARK_FIELDS index), add (at
// index, which may be the end) or remove mark index; or the same for
// control point index (place: its pixel and text).
struct Edit_Change {
  enum class Kind { move, retext, add, remove, add_control, place_control, remove_control } kind;
  std::size_t index = 0;
  Edit_Mark mark;         // move: x and y; add: all of it
  std::size_t field = 0;  // retext
  std::string text;       // retext
  Edit_Control control;   // add_control, place_control
};

// What the rules say of the marks: the marks as the converter will have
// them (texts fitted), each control point as the fit judges it, the
// placement the points fix, and each message with its mark or control point
// (neither: the map's).
struct Edit_Check {
  Marks marks;
  struct Control {
    std::optional<Geo_Point> at;        // nullopt: its text names no point yet
    std::optional<Plane_Point> fitted;  // where the fit puts it
    std::optional<double> residual, left_out;
    bool off = false;  // named in a warning
  };
  std::vector<Control> controls;
  std::optional<Placement> placement;
  struct Message {
    std::optional<std::size_t> mark, control;
    Severity severity;
    std::string text;
  };
  std::vector<Message> messages;
  bool refused = false;  // an error of a mark: nothing can be saved
};

// Where a file stood when it was read or last written: a change since shows
// in any of the three (the hash is this process's own, compared only with
// another of the same run).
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
  std::filesystem::path control;                   // --control, or the description's beside it
};

// Where the control points of the description at path are kept unless
// --control says: "harbour.ini" keeps them in "harbour.control.csv".
std::filesystem::path Edit_Control_File_Of(const std::filesystem::path& description);

class Workbench {
 public:
  // picture: the map picture's size, when one was given, against which marks outside it are said.
  explicit Workbench(Edit_Files files, std::optional<Picture_Size> picture = std::nullopt)
      : files_(std::move(files)), picture_(picture) {}

  // Reads the description as qrlfs-import reads one; a missing file is an
  // empty map. False, with the messages, when it cannot be read.
  bool load(Diagnostics& messages);

  std::uint64_t version() const { return version_; }
  const std::vector<Edit_Mark>& marks() const { return marks_; }
  const std::vector<Edit_Control>& controls() const { return controls_; }
  const std::string& map_name() const { return map_name_; }
  const Edit_Files& files() const { return files_; }
  // Whether a change was made since the last load or save.
  bool dirty() const { return saved_version_ != version_; }

  // Applies change; false, with why, when it names no mark there is (or
  // adds past the last a map holds).
  bool apply(const Edit_Change& change, std::string& why);
  // The change that undoes change, made now (before it); change itself when
  // apply() would refuse it.
  Edit_Change inverse(const Edit_Change& change) const;

  Edit_Check check() const;

  // The marks of a file of any kind (import/import_file.h) named name, placed
  // by the control points' fit, as qrlfs-import would add them; with the
  // import's messages, as it prints them.
  struct Imported_Marks {
    std::vector<Edit_Mark> marks;
    std::vector<std::string> messages;
    bool refused = false;
  };
  Imported_Marks import(std::string_view name, std::string_view bytes) const;

  // The point the fit puts at pixel; nullopt without a fit or a way back.
  std::optional<Geo_Point> where(Plane_Point pixel) const;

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
  std::optional<Picture_Size> picture_;
  std::vector<Edit_Mark> marks_;
  std::vector<Edit_Control> controls_;
  bool had_control_file_ = false;
  std::string map_name_;
  std::uint64_t version_ = 1;
  std::uint64_t saved_version_ = 1;
  Edit_Stamp description_stamp_, mark_file_stamp_, control_stamp_;
  // The control points as a control file holds them (X,Y,Lat,Lon), those
  // whose text names a point; each one's index in controls_ beside.
  std::string control_csv(std::vector<std::size_t>* indexes = nullptr) const;
  bool load_controls(Diagnostics& messages);
  // The placement the control points fix, with what the fit says into
  // check (its controls and messages) when given.
  std::optional<Placement> fit(Edit_Check* check) const;
};

// Where path stands now (Edit_Stamp).
Edit_Stamp Edit_Stamp_Of(const std::filesystem::path& path);
