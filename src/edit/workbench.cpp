#include "edit/workbench.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>
#include <system_error>

#include "export/export.h"
#include "export/ini.h"
#include "import/builder.h"
#include "import/description_import.h"
#include "import/mark_texts.h"
#include "ini/io_ini.h"
#include "io/console.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/tempfile_names.h"
#include "io/text_sink.h"
#include "markfile/qrlfs_file.h"

namespace {

// Where the workbench's messages stand: a mark's are at its number plus one, as a line.
constexpr std::string_view kMarks = "marks";

// The whole file at path, up to the largest description; nullopt (errno set) when it cannot be
// read.
std::optional<std::string> read_whole(const std::filesystem::path& path) {
  const File file = File_Open(path, "rb");
  std::string bytes;
  if (!file || !File_Read_Some(file.get(), INI_FILE_MAX + 1, bytes)) return std::nullopt;
  return bytes;
}

std::string_view field_text(const Edit_Mark& mark, std::size_t k) {
  return k == 0 ? mark.name : k == 1 ? mark.tel : mark.info;
}

std::string& field_text(Edit_Mark& mark, std::size_t k) {
  return k == 0 ? mark.name : k == 1 ? mark.tel : mark.info;
}

}  // namespace

Edit_Stamp Edit_Stamp_Of(const std::filesystem::path& path) {
  Edit_Stamp stamp;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return stamp;
  stamp.exists = true;
  stamp.size = std::filesystem::file_size(path, error);
  stamp.time = std::filesystem::last_write_time(path, error);
  if (const auto bytes = read_whole(path)) {
    stamp.hash = Temp_Hash(TEMP_HASH_START, std::as_bytes(std::span(*bytes)));
  }
  return stamp;
}

bool Workbench::load(Diagnostics& messages) {
  marks_.clear();
  map_name_.clear();
  description_stamp_ = Edit_Stamp_Of(files_.description);
  if (files_.mark_file) mark_file_stamp_ = Edit_Stamp_Of(*files_.mark_file);
  saved_version_ = ++version_;
  std::error_code error;
  if (!std::filesystem::exists(files_.description, error)) return true;
  const auto bytes = read_whole(files_.description);
  const std::string where = File_Name(files_.description);
  if (!bytes || bytes->size() > INI_FILE_MAX) {
    messages.add(where, std::nullopt, Severity::error, "unreadable",
                 bytes ? std::string("larger than a description can be")
                       : std::string("cannot read: ") + std::strerror(errno));
    return false;
  }
  if (!bytes->empty() && !Import_Is_Description(*bytes)) {
    messages.add(where, std::nullopt, Severity::error, "no description",
                 "is no map description (its first line is no section header)");
    return false;
  }
  Import_Builder into(where, messages, nullptr, std::nullopt, bytes->size());
  Import_Description(*bytes, into);
  const Imported imported = into.finish();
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

bool Workbench::apply(const Edit_Change& change, std::string& why) {
  const std::size_t count = marks_.size();
  const bool adding = change.kind == Edit_Change::Kind::add;
  if (adding ? change.index > count || count == MAX_GEOMARK : change.index >= count) {
    why = adding && count == MAX_GEOMARK ? "a map holds " + std::to_string(MAX_GEOMARK) + " marks"
                                         : "there is no mark " + std::to_string(change.index);
    return false;
  }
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
  }
  ++version_;
  return true;
}

Edit_Check Workbench::check() const {
  Diagnostics messages;
  Import_Builder into(kMarks, messages, nullptr, std::nullopt, marks_.size() * 64);
  into.call_marks("mark", "marks");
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
    if (refused) continue;
    into.add(line, Mark_Coord{static_cast<std::int32_t>(mark.x), static_cast<std::int32_t>(mark.y)},
             texts, fitting);
  }
  Imported imported = into.finish();
  Edit_Check check{std::move(imported.marks), {}, messages.count(Severity::error) > 0};
  for (const Diagnostics::Message& message : messages.pending()) {
    std::optional<std::size_t> mark;
    if (message.line && *message.line >= 1) mark = *message.line - 1;
    check.messages.push_back({mark, message.severity, message.text});
  }
  return check;
}

std::vector<std::filesystem::path> Workbench::changed_on_disk() const {
  std::vector<std::filesystem::path> changed;
  if (Edit_Stamp_Of(files_.description) != description_stamp_) {
    changed.push_back(files_.description);
  }
  if (files_.mark_file && Edit_Stamp_Of(*files_.mark_file) != mark_file_stamp_) {
    changed.push_back(*files_.mark_file);
  }
  return changed;
}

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
  Export_Ini(checked.marks, {Import_Map_Name(map_name_, cut), where}, warnings, text);
  if (const auto failure = File_Replace(files_.description, {std::as_bytes(std::span(text.text()))},
                                        "the description")) {
    saved.messages.push_back(where + ": error: " + failure->what + ": " +
                             std::strerror(failure->error));
    return saved;
  }
  description_stamp_ = Edit_Stamp_Of(files_.description);
  if (files_.mark_file) {
    const bool written = QRLFS_Write(
        *files_.mark_file, checked.marks, [](std::string_view) {}, messages);
    for (const std::string& line : messages.lines()) saved.messages.push_back(line);
    if (!written) return saved;
    mark_file_stamp_ = Edit_Stamp_Of(*files_.mark_file);
  }
  saved.written = true;
  saved_version_ = version_;
  return saved;
}
