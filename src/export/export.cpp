#include "export/export.h"

#include <algorithm>
#include <array>

#include "export/log.h"

namespace {

std::string write_log(std::span<const QRLFS_Mark> marks, const Export_Options&, Export_Warnings&) {
  return Export_Log(marks);
}

constexpr std::array kFormats{
    Export_Format{"log", "the listing, one block of lines a mark (the default)", write_log},
};

}  // namespace

std::span<const Export_Format> Export_Formats() {
  return kFormats;
}

const Export_Format* Find_Export_Format(std::string_view name) {
  const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                               [name](const Export_Format& f) { return f.name == name; });
  return it == kFormats.end() ? nullptr : &*it;
}
