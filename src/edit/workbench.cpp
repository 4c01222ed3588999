/*
 * Keeps an editable map in memory: marks with their texts, and control points held as typed text
 * beside pixel positions. load() fills both lists from the files, apply() makes one change at a
 * time and raises the version, and inverse() gives the change that undoes another. check() runs
 * the marks through the same builder the importers use and has fit() judge the control points;
 * save() writes what check() built, and only if it found no errors. The stamps taken at load and
 * after each write let save() notice a file that something else has changed since.
 */
#include "edit/workbench.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <system_error>

#include "export/export.h"
#include "export/ini.h"
#include "import/builder.h"
#include "import/control_points.h"
#include "import/description_import.h"
#include "import/import_file.h"
#include "import/mark_texts.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/tempfile_names.h"
#include "io/text_sink.h"
#include "markfile/qrlfs_file.h"
#include "place/lat_lon_text.h"

namespace {

// Where the workbench's messages stand: a mark's are at its number plus one,
// as a line; a control point's at its row of the control file.
constexpr std::string_view kMarks = "marks";
constexpr std::string_view kControl = "control points";

// A number as the shortest text that reads back as it.
std::string number_text(double value) {
  // 32 characters are enough for the shortest form of any double (at most 24, as in
  // -2.2250738585072014e-308), so the error code of to_chars needs no look.
  std::array<char, 32> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

// Degrees to nine decimals (a tenth of a millimetre), without the zeros after the last digit.
std::string degrees_text(double value) {
  std::array<char, 40> digits{};
  std::snprintf(digits.data(), digits.size(), "%.9f", value);
  // With nine decimals printed there is a point in the text, and it stops the loop: 100.000000000
  // becomes "100." and then "100", keeping the zeros before the point. 48.141000000 becomes
  // "48.141".
  std::string text = digits.data();
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The whole file at path, up to the largest description; nullopt (errno set,
// EFBIG for a larger one) when it cannot be read.
std::optional<File_Whole> read_whole(const std::filesystem::path& path) {
  return File_Read_Whole(path, INI_FILE_MAX);
}

// k counts as MARK_FIELDS does. Anything above 1 gives the info text, so a k from outside must be
// checked against MARK_FIELDS.size() first, as apply() and inverse() do.
std::string_view field_text(const Edit_Mark& mark, std::size_t k) {
  return k == 0 ? mark.name : k == 1 ? mark.tel : mark.info;
}

std::string& field_text(Edit_Mark& mark, std::size_t k) {
  return k == 0 ? mark.name : k == 1 ? mark.tel : mark.info;
}

}  // namespace

// Only the last extension is replaced: town.ini gives town.control.csv, and a.b.ini gives
// a.b.control.csv.
std::filesystem::path Edit_Control_File_Of(const std::filesystem::path& description) {
  std::filesystem::path control = description;
  control.replace_extension(".control.csv");
  return control;
}

// What is compared to tell whether a file changed. A path that is no regular file gives the
// default stamp, so a file that appears or vanishes also counts as a change. File system errors
// are not reported here.
Edit_Stamp Edit_Stamp_Of(const std::filesystem::path& path) {
  Edit_Stamp stamp;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return stamp;
  stamp.exists = true;
  stamp.size = std::filesystem::file_size(path, error);
  stamp.time = std::filesystem::last_write_time(path, error);
  // The hash finds a rewrite that keeps both size and time. A file that cannot be read, or is
  // larger than a description can be, keeps the default hash and is told apart by size and time
  // alone. std::hash is only sure to agree within one run of the program, so a stamp must not be
  // kept for a later one.
  if (const auto bytes = read_whole(path)) {
    stamp.hash = std::hash<std::string_view>{}(bytes->bytes());
  }
  return stamp;
}

// Starts from empty lists, so a failed load does not leave the former marks in place. A
// description that does not exist is no failure: it is a new map without marks, though its control
// points may already be there.
bool Workbench::load(Diagnostics& messages) {
  marks_.clear();
  map_name_.clear();
  controls_.clear();
  // The stamps are taken before the files are read. If a file is rewritten in between, its stamp
  // is the older one and changed_on_disk() reports it; taken afterwards, the stamp would hide that
  // the map in memory is out of date.
  description_stamp_ = Edit_Stamp_Of(files_.description);
  if (files_.mark_file) mark_file_stamp_ = Edit_Stamp_Of(*files_.mark_file);
  control_stamp_ = Edit_Stamp_Of(files_.control);
  // A reload raises the version instead of starting again, so a change made against the map before
  // the reload does not match the new one. Both numbers equal means nothing is unsaved.
  saved_version_ = ++version_;
  if (!load_controls(messages)) return false;
  std::error_code error;
  if (!std::filesystem::exists(files_.description, error)) return true;
  const auto whole = read_whole(files_.description);
  const std::string where = File_Name(files_.description);
  if (!whole) {
    messages.add(where, std::nullopt, Severity::error, "unreadable",
                 errno == EFBIG ? std::string("larger than a description can be")
                                : std::string("cannot read: ") + std::strerror(errno));
    return false;
  }
  const std::string_view bytes = whole->bytes();
  // An empty file passes as a map without marks; only a file with content must look like a
  // description.
  if (!bytes.empty() && !Import_Is_Description(bytes)) {
    messages.add(where, std::nullopt, Severity::error, "no description",
                 "is no map description (its first line is no section header)");
    return false;
  }
  Import_Builder into(where, messages, nullptr, std::nullopt, bytes.size());
  Import_Description(bytes, into);
  const Imported imported = into.finish();
  // This counts every error in messages, not just those of this import, so the caller must hand in
  // a list without earlier errors.
  if (messages.count(Severity::error) > 0) return false;
  map_name_ = imported.map_name;
  for (std::size_t i = 0; i < imported.marks.count(); ++i) {
    const Mark_Coord at = imported.marks.coords()[i];
    const Mark_Text& text = imported.marks.texts()[i];
    Edit_Mark mark{at.X, at.Y, {}, {}, {}};
    for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
      field_text(mark, k) = std::string(Mark_Field_Text(MARK_FIELDS[k].in(text)));
    }
    marks_.push_back(std::move(mark));
  }
  return true;
}

// Relies on control_stamp_, which load() must have set just before. No control file means no
// points, and that is a success.
bool Workbench::load_controls(Diagnostics& messages) {
  had_control_file_ = control_stamp_.exists;
  if (!had_control_file_) return true;
  const auto bytes = read_whole(files_.control);
  const std::string where = File_Name(files_.control);
  if (!bytes) {
    messages.add(where, std::nullopt, Severity::error, "unreadable",
                 std::string("cannot read: ") + std::strerror(errno));
    return false;
  }
  const auto set = Import_Control_Points(bytes->bytes(), where, messages);
  if (!set) return false;
  for (const Place_Control& point : set->points) {
    const Geo_Point at = Place_Geographic(point.plane);
    // The position is kept as "lat, lon" text, the form a user types, because it stays editable
    // even while it cannot be read as a place. Place_Read_Lat_Lon() turns it back into numbers
    // where they are needed.
    controls_.push_back(
        {point.pixel.x, point.pixel.y, degrees_text(at.lat) + ", " + degrees_text(at.lon)});
  }
  return true;
}

// Checks the change before touching anything: on false, why holds the reason and neither the map
// nor the version has changed. Each change that succeeds raises the version by one.
bool Workbench::apply(const Edit_Change& change, std::string& why) {
  using Kind = Edit_Change::Kind;
  if (change.kind == Kind::add_control || change.kind == Kind::place_control ||
      change.kind == Kind::remove_control) {
    const bool adding = change.kind == Kind::add_control;
    // An add may name the place after the last point, which appends: with 3 points, 0 to 3 are
    // good for adding, but only 0 to 2 for placing or removing.
    if (adding ? change.index > controls_.size() : change.index >= controls_.size()) {
      why = "there is no control point " + std::to_string(change.index);
      return false;
    }
    const auto at = controls_.begin() + static_cast<std::ptrdiff_t>(change.index);
    if (adding) {
      controls_.insert(at, change.control);
    } else if (change.kind == Kind::place_control) {
      *at = change.control;
    } else {
      controls_.erase(at);
    }
    ++version_;
    return true;
  }
  const std::size_t count = marks_.size();
  const bool adding = change.kind == Edit_Change::Kind::add;
  // The same ranges as for control points, but a full map refuses an add at any index.
  if (adding ? change.index > count || count == MAX_GEOMARK : change.index >= count) {
    why = adding && count == MAX_GEOMARK ? "a map holds " + std::to_string(MAX_GEOMARK) + " marks"
                                         : "there is no mark " + std::to_string(change.index);
    return false;
  }
  // For an add the index may be one past the end, where there is no mark to point at; the add case
  // works on marks_ itself and does not use the pointer.
  Edit_Mark* mark = adding ? nullptr : &marks_[change.index];
  switch (change.kind) {
    case Edit_Change::Kind::move:
      mark->x = change.mark.x;
      mark->y = change.mark.y;
      break;
    case Edit_Change::Kind::retext:
      if (change.field >= MARK_FIELDS.size()) {
        why = "there is no text field " + std::to_string(change.field);
        return false;
      }
      field_text(*mark, change.field) = change.text;
      break;
    case Edit_Change::Kind::add:
      marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(change.index), change.mark);
      break;
    case Edit_Change::Kind::remove:
      marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(change.index));
      break;
    default:
      break;  // the control points' changes, made above
  }
  ++version_;
  return true;
}

// Must be called before apply(), since it copies the mark, text or point that the change is about
// to overwrite or remove. Undoing a remove of mark 3 is an add at index 3 with the mark as it was;
// undoing an add at 3 is a remove at 3.
Edit_Change Workbench::inverse(const Edit_Change& change) const {
  using Kind = Edit_Change::Kind;
  Edit_Change back = change;
  // A change that names no mark or point there is gets itself: apply() refuses it.
  const bool control = change.kind == Kind::add_control || change.kind == Kind::place_control ||
                       change.kind == Kind::remove_control;
  const bool adding = change.kind == Kind::add || change.kind == Kind::add_control;
  if (!adding && change.index >= (control ? controls_.size() : marks_.size())) return back;
  if (change.kind == Kind::retext && change.field >= MARK_FIELDS.size()) return back;
  switch (change.kind) {
    case Kind::move:
      // The whole mark is copied, but apply() takes only x and y from a move, so undoing it leaves
      // texts edited since as they are.
      back.mark = marks_[change.index];
      break;
    case Kind::retext:
      back.text = field_text(marks_[change.index], change.field);
      break;
    case Kind::add:
      back.kind = Kind::remove;
      break;
    case Kind::remove:
      back.kind = Kind::add;
      back.mark = marks_[change.index];
      break;
    case Kind::add_control:
      back.kind = Kind::remove_control;
      break;
    case Kind::place_control:
      back.control = controls_[change.index];
      break;
    case Kind::remove_control:
      back.kind = Kind::add_control;
      back.control = controls_[change.index];
      break;
  }
  return back;
}

// Builds the marks as a mark file would hold them and gathers what there is to say about them,
// without changing the map. The marks it returns are complete only if refused is false, because a
// mark with an error is left out of them.
Edit_Check Workbench::check() const {
  Diagnostics messages;
  Import_Builder into(kMarks, messages, nullptr, picture_, marks_.size() * 64);
  into.call_marks("mark", "marks");
  into.number_marks();
  std::string scratch;
  Import_Messages said{kMarks, messages};
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    const Edit_Mark& mark = marks_[i];
    const std::size_t line = i + 1;
    Mark_Text texts{};
    Import_Fitting fitting{};
    bool refused = false;
    for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
      const std::string_view text = field_text(mark, k);
      if (const auto why = Import_Text_Refused(MARK_FIELDS[k].name, text)) {
        messages.add(kMarks, line, Severity::error, "bad text", *why);
        refused = true;
        // Goes on to the other fields and both coordinates, so that one check names everything
        // wrong with a mark and not just the first fault.
        continue;
      }
      fitting[k] = Import_Fit_Text(MARK_FIELDS[k].name, text, text.size(), MARK_FIELDS[k].of(texts),
                                   line, said, scratch);
    }
    for (const auto& [value, axis] : {std::pair{mark.x, "X"}, std::pair{mark.y, "Y"}}) {
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        messages.add(kMarks, line, Severity::error, "bad coordinates",
                     std::string(axis) + " is " + std::to_string(value) +
                         ", outside the 32 bits a mark file holds (-2147483648 to 2147483647)");
        refused = true;
      }
    }
    // The casts below are sound only because a coordinate outside 32 bits has set refused and the
    // mark is skipped here.
    if (refused) continue;
    into.add(line, Mark_Coord{static_cast<std::int32_t>(mark.x), static_cast<std::int32_t>(mark.y)},
             texts, fitting);
  }
  Imported imported = into.finish();
  Edit_Check check;
  check.marks = std::move(imported.marks);
  // Settled before fit() adds its messages, so trouble with the control points is shown but does
  // not keep the marks from being saved.
  check.refused = messages.count(Severity::error) > 0;
  for (const Diagnostics::Message& message : messages.pending()) {
    std::optional<std::size_t> mark;
    if (message.line && *message.line >= 1) mark = *message.line - 1;
    check.messages.push_back({mark, std::nullopt, message.severity, message.text});
  }
  check.placement = fit(&check);
  return check;
}

// Serves both as the text save() writes and as the input of fit(). Points whose position cannot be
// read get no row, so rows and points can fall out of step; indexes, if given, receives the point
// behind each row.
std::string Workbench::control_csv(std::vector<std::size_t>* indexes) const {
  std::string csv = "X,Y,Lat,Lon\r\n";
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    std::string why;
    const auto at = Place_Read_Lat_Lon(controls_[i].at, why);
    if (!at) continue;
    csv += number_text(controls_[i].x) + "," + number_text(controls_[i].y) + "," +
           number_text(at->lat) + "," + number_text(at->lon) + "\r\n";
    if (indexes != nullptr) indexes->push_back(i);
  }
  return csv;
}

// Places the map by its control points, going through the same CSV text and import as a control
// file would. With a check it also fills in its controls and messages; with nullptr it only
// returns the placement, as where() and import() need. nullopt means there is none.
std::optional<Placement> Workbench::fit(Edit_Check* check) const {
  Diagnostics messages;
  std::vector<std::size_t> indexes;
  const std::string csv = control_csv(&indexes);
  std::vector<Edit_Check::Control> controls(controls_.size());
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    std::string why;
    controls[i].at = Place_Read_Lat_Lon(controls_[i].at, why);
    if (!controls[i].at && check != nullptr) {
      check->messages.push_back({std::nullopt, i, Severity::warning,
                                 controls_[i].at.empty()
                                     ? "type or paste where the point lies (48.1410, 11.5660)"
                                     : "the point " + why});
    }
  }
  std::optional<Placement> placement;
  std::vector<Control_Judged> judged;
  // Fewer than two readable points are not fitted at all, so a map just begun gets no message
  // about the fit, only the hints on its unreadable points.
  if (indexes.size() >= 2) {
    if (const auto set = Import_Control_Points(csv, kControl, messages)) {
      placement = Import_Fit_Control(*set, {}, kControl, messages, &judged);
    }
  }
  if (check == nullptr) return placement;
  // A row of the control file is its line: the header is the first.
  const auto control_at = [&indexes](std::size_t line) -> std::optional<std::size_t> {
    if (line < 2 || line - 2 >= indexes.size()) return std::nullopt;
    return indexes[line - 2];
  };
  for (const Control_Judged& point : judged) {
    if (const auto i = control_at(point.line)) {
      controls[*i].fitted = point.fitted;
      controls[*i].residual = point.residual;
      controls[*i].left_out = point.left_out;
      controls[*i].off = point.off;
    }
  }
  for (const Diagnostics::Message& message : messages.pending()) {
    check->messages.push_back({std::nullopt,
                               message.line ? control_at(*message.line) : std::nullopt,
                               message.severity, message.text});
  }
  check->controls = std::move(controls);
  return placement;
}

std::optional<Geo_Point> Workbench::where(Plane_Point pixel) const {
  const auto placement = fit(nullptr);
  if (!placement) return std::nullopt;
  return Place_Geo(*placement, pixel);
}

// Reads another file's marks and hands them back; the map itself stays as it is, and adding them
// is up to the caller. On an error no marks are returned, only the messages.
Workbench::Imported_Marks Workbench::import(std::string_view name, std::string_view bytes) const {
  const auto placement = fit(nullptr);
  Diagnostics messages;
  // The builder gets a pointer to the local placement, or null without one, so placement must stay
  // alive until finish() is done.
  Import_Builder into(name, messages, placement ? &*placement : nullptr, picture_, bytes.size());
  Import_File(bytes, name, {}, into);
  const Imported imported = into.finish();
  Imported_Marks out;
  out.refused = messages.count(Severity::error) > 0;
  out.messages = messages.lines();
  if (out.refused) return out;
  for (std::size_t i = 0; i < imported.marks.count(); ++i) {
    const Mark_Coord at = imported.marks.coords()[i];
    Edit_Mark mark{at.X, at.Y, {}, {}, {}};
    for (std::size_t k = 0; k < MARK_FIELDS.size(); ++k) {
      field_text(mark, k) =
          std::string(Mark_Field_Text(MARK_FIELDS[k].in(imported.marks.texts()[i])));
    }
    out.marks.push_back(std::move(mark));
  }
  return out;
}

// Compares each file with its stamp from the last load or write. It reads the files whole for
// their hashes, so it costs more than a look at their times.
std::vector<std::filesystem::path> Workbench::changed_on_disk() const {
  std::vector<std::filesystem::path> changed;
  if (Edit_Stamp_Of(files_.description) != description_stamp_) {
    changed.push_back(files_.description);
  }
  if (files_.mark_file && Edit_Stamp_Of(*files_.mark_file) != mark_file_stamp_) {
    changed.push_back(*files_.mark_file);
  }
  if (Edit_Stamp_Of(files_.control) != control_stamp_) changed.push_back(files_.control);
  return changed;
}

// Writes the description, then the control file, then the mark file, and stops at the first
// failure; files already written stay written. The result has written set only when all of them
// succeeded. Files changed by others are returned in changed, and without overwrite nothing is
// written then.
Workbench::Saved Workbench::save(bool overwrite) {
  Saved saved;
  const Edit_Check checked = check();
  if (checked.refused) {
    saved.messages.push_back("the marks hold errors: nothing written");
    return saved;
  }
  saved.changed = changed_on_disk();
  if (!saved.changed.empty() && !overwrite) return saved;
  Diagnostics messages;
  const std::string where = File_Name(files_.description);
  Export_Warnings warnings{messages, where};
  bool cut = false;
  Text_Sink text;
  // The whole text is made in memory before the first file is replaced.
  Export_Ini(checked.marks, {Import_Map_Name(map_name_, cut), where}, warnings, text);
  // Each file's failure is said as the commands say one, and ends the save.
  const auto failed = [&](const std::filesystem::path& path, const Replace_Failure& failure) {
    messages.add(File_Name(path), std::nullopt, Severity::error, "write",
                 failure.what + ": " + std::strerror(failure.error));
    saved.messages = messages.lines();
    return saved;
  };
  if (const auto failure = File_Replace(files_.description, {std::as_bytes(std::span(text.text()))},
                                        "the description")) {
    return failed(files_.description, *failure);
  }
  // Stamped at once, not at the end: if a later file fails, the next save would otherwise take
  // this one's new content for somebody else's change.
  description_stamp_ = Edit_Stamp_Of(files_.description);
  // A control file that was there is rewritten even when all points are gone, leaving just its
  // header; otherwise the removed points would be back at the next load. A map that never had
  // points gets no such file.
  if (!controls_.empty() || had_control_file_) {
    const std::string csv = control_csv();
    if (const auto failure =
            File_Replace(files_.control, {std::as_bytes(std::span(csv))}, "the control file")) {
      return failed(files_.control, *failure);
    }
    control_stamp_ = Edit_Stamp_Of(files_.control);
    had_control_file_ = true;
  }
  if (files_.mark_file) {
    const bool written = QRLFS_Write(
        *files_.mark_file, checked.marks, [](std::string_view) {}, messages);
    saved.messages = messages.lines();
    if (!written) return saved;
    mark_file_stamp_ = Edit_Stamp_Of(*files_.mark_file);
  }
  saved.written = true;
  // Reached only when every file is written, so after a failed save the map still counts as
  // unsaved.
  saved_version_ = version_;
  return saved;
}
