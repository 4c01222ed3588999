// qrlfs_file.h - the mark file: its format, its writer and its readers.
//
// A mark file holds n marks in two fixed-width tables, so that a consumer can
// fetch mark i with one seek into each. All integers are little-endian.
//
//   offset          size      field
//   0               5         magic "QRLFS"
//   5               11        zero
//   16              8         MarkCount n, unsigned 64-bit
//   24              8         zero
//   32              8 * n     coordinate entries: X, Y (signed 32-bit each)
//   32 + 8n         255 * n   text records: Name 32, Tel 31, Info 192 bytes,
//                             each NUL-terminated and zero-padded
//
// The file is exactly 32 + 263 * n bytes. A reader accepts a file whose first
// five bytes are the magic; no other header byte is tested.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/diagnostics.h"
#include "io/huge_pages.h"
#include "io/tempfile.h"
#include "marks/marks.h"
#include "qrlfs_reader.h"

inline constexpr std::string_view QRLFS_MAGIC = "QRLFS";
inline constexpr std::uint64_t QRLFS_HEAD_SIZE = 32;
inline constexpr std::uint64_t QRLFS_COUNT_OFFSET = 16;
inline constexpr std::uint64_t QRLFS_ENTRY_SIZE = sizeof(Mark_Coord);
inline constexpr std::uint64_t QRLFS_RECORD_SIZE = sizeof(Mark_Text);

// Where the text table (the info part) of an n-mark file starts.
constexpr std::uint64_t QRLFS_Info_Offset(std::uint64_t n) {
  return QRLFS_HEAD_SIZE + QRLFS_ENTRY_SIZE * n;
}
// Length of an n-mark file.
constexpr std::uint64_t QRLFS_File_Size(std::uint64_t n) {
  return QRLFS_Info_Offset(n) + QRLFS_RECORD_SIZE * n;
}
static_assert(QRLFS_ENTRY_SIZE == 8 && QRLFS_RECORD_SIZE == 255);
static_assert(QRLFS_File_Size(1) == 295 && QRLFS_File_Size(3) == 821);
static_assert(QRLFS_File_Size(MAX_GEOMARK) == 2146112);

// The head and the coordinate table of a file holding these marks; the text
// table that follows is the marks' Mark_Text entries as they lie in memory.
std::vector<unsigned char> QRLFS_Head_And_Coords(std::span<const Mark_Coord> coords);

// Writes a mark file of the marks to path and prints its
// progress through print:
//   "Delete old file.\n"        when an older file of that name is replaced
//   "Writing to <path>\n\n"
//   "Head offset=0x20\n", "Info offset=0x<hex>\n", "Info size=0x<hex>\n"
// The file is written to a temporary file in the same directory, flushed to
// disk and renamed over path (io/replace_file.h), so path names either the
// old file or the complete new one, never a part. On failure the old file
// is untouched, no temporary file is left, an error with the system's
// reason goes to messages, and the result is false. A path that is no
// regular file (a device, a pipe) is written in place. With written, a
// descriptor that reads the file this call wrote is stored there (see
// File_Replace).
bool QRLFS_Write(const std::filesystem::path& path, const Marks& marks,
                 const std::function<void(std::string_view)>& print, Diagnostics& messages,
                 File_Descriptor* written = nullptr);

enum class QRLFS_Status {
  loaded,       // loaded (a MarkCount of 0 included)
  cannot_open,  // the file cannot be opened or read
  bad_magic,    // not a mark file (or shorter than its magic)
  too_many,     // MarkCount above MAX_GEOMARK
  truncated,    // shorter than 32 + 263 * MarkCount bytes
  cannot_list,  // the listing cannot be written
};

struct QRLFS_Dump {
  QRLFS_Status status;
  std::uint64_t count = 0;      // MarkCount, once the magic was seen
  std::uint64_t file_size = 0;  // the file's length, once it was opened
  int error = 0;                // errno for cannot_open and cannot_list
  bool reserved_set = false;    // a header byte that must be zero (5-15, 24-31) is not
  Marks marks{};                // all of the file's marks when loaded, none otherwise
};

// Loads the mark file at path; the result holds its count marks when its
// status is loaded. A refused file (wrong magic, MarkCount
// above MAX_GEOMARK, shorter than its MarkCount needs) loads nothing. Nothing
// is allocated before MarkCount has been checked against the capacity and
// the file's real size. Prints nothing.
QRLFS_Dump QRLFS_Load(const std::filesystem::path& path);

// Why a load failed ("not a mark file ..."); empty when it did not.
std::string QRLFS_Failure_Text(const QRLFS_Dump& dump);

// Reads the texts of mark index from the file at path, raw, into name, tel and
// info. False, with nothing written to them, when the file cannot be opened,
// has a wrong magic, index is not below its MarkCount, or the file is too
// short to hold that record. Coordinates are not returned.
bool QRLFS_Read_Texts(const std::filesystem::path& path, std::uint64_t index,
                      std::span<char, 32> name, std::span<char, 31> tel, std::span<char, 192> info);

// The same from a stream open on the file (read from where it stands).
bool QRLFS_Read_Texts(std::FILE* file, std::uint64_t index, std::span<char, 32> name,
                      std::span<char, 31> tel, std::span<char, 192> info);

// Mark index of the mark file that starts where the stream stands, read as a device reads it:
// through the reader firmware compiles (include/qrlfs_reader.h), which
// checks the header against the file's size. False when it refuses the
// file or the mark.
bool QRLFS_Read_As_Device(std::FILE* file, std::uint32_t index, qrlfs_mark& mark);
