// zip_entries.h - the entries of a ZIP archive held in memory: a workbook, a KMZ.
//
// Private to the import. The archive is read through minizip straight from
// the bytes. An entry is inflated a piece at a time, its CRC checked at its
// end; an encrypted entry, one packed by a method other than store and
// deflate, and an archive of more than kMostEntries entries are refused.
// What all entries inflate to together is capped (kMostInflated), so that
// no archive, however its entries lie about their sizes (a ZIP bomb),
// costs time without end; memory stays that of a piece.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/xml_reader.h"

class Zip_Entries {
 public:
  // A workbook holds a few dozen entries, a KMZ its pictures besides.
  static constexpr std::size_t kMostEntries = 4096;
  // Inflated bytes, of all entries read, that an archive of archive bytes may give.
  static constexpr std::size_t kMostInflated(std::size_t archive) {
    return 64 * archive + (std::size_t{64} << 20);
  }

  Zip_Entries();
  ~Zip_Entries();
  Zip_Entries(const Zip_Entries&) = delete;
  Zip_Entries& operator=(const Zip_Entries&) = delete;

  // Opens the archive that bytes (which must outlive this) hold; false,
  // with why, when they hold none minizip reads, or too many entries.
  bool open(std::string_view bytes, std::string& why);

  // The entries' names, in the archive's order.
  const std::vector<std::string>& names() const { return names_; }
  bool has(std::string_view name) const;

  // Hands the entry named name to piece as it is inflated, a piece at a
  // time, until piece returns false (the reader needs no more). False, with
  // why, when the entry is missing, refused or broken, or takes the archive
  // beyond its cap.
  bool inflate(std::string_view name, const std::function<bool(std::string_view)>& piece,
               std::string& why);

  // Hands the entry named name to reader as the whole of its input. True
  // when reader read it to its end; false, with why, when the archive
  // refuses the entry, and with why empty when the XML was refused (reader
  // said why).
  bool read_xml(std::string_view name, Xml_Reader& reader, std::string& why);

  struct Source;  // zip_entries.cpp

 private:
  std::unique_ptr<Source> source_;
  std::vector<std::string> names_;
  std::size_t inflated_ = 0;
};
