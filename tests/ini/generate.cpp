#include "ini/generate.h"

const std::vector<std::string> kSections = {
    "MapInfo",   "GeoMark0",  "GeoMark1",  "GeoMark2",   "GeoMark3", "GeoMark4", "GeoMark10",
    "GeoMark1x", "GeoMark01", "GeoMark12", "GeoMark100", "Geo",      "geomark1", ""};
const std::vector<std::string> kKeys = {"X", "Y",  "Xy",      "X ",       "Name", "Info", "Tel",
                                        "B", "Na", "GeoMark", "MAP_NAME", "",     ";X",   "x"};
namespace {

const std::vector<std::string> kValues = {"0",          "1",           "-7",  "42", "850206", "",
                                          "2147483647", "-2147483648", "abc", " 1", "1 ",     "-",
                                          "4294967297", "Caf\xC3\xA9", "a=b", "1x", "2",      "-0"};

const std::vector<std::string> kCoordinates = {"2147483647", "-2147483648", "0",      "-1",
                                               "4294967295", "-2147483649", "850205", "-0"};
// Pieces of texts: plain, punctuation the formats quote, multi-byte UTF-8
// (two to four bytes), invalid UTF-8, and what looks like INI syntax.
const std::vector<std::string> kPieces = {"Harbour",
                                          " ",
                                          "a",
                                          "=",
                                          "#",
                                          "[x]",
                                          ",",
                                          "\"",
                                          ";",
                                          "\t",
                                          "\xC3\xA9",
                                          "\xE2\x82\xAC",
                                          "\xF0\x9F\x8C\x8A",
                                          "\xFF",
                                          "\xC3",
                                          "<b>",
                                          "&amp;",
                                          "'",
                                          "\\",
                                          "0123456789"};

}  // namespace

// Picks from the generator's raw output, which is the same on every platform.
std::size_t pick(std::mt19937& rng, std::size_t n) {
  return rng() % n;
}

std::string random_text(std::mt19937& rng) {
  std::string text;
  // Now and then long enough to be cut to its field.
  const std::size_t pieces = pick(rng, 6) == 0 ? 20 + pick(rng, 60) : 1 + pick(rng, 6);
  for (std::size_t i = 0; i < pieces; ++i) text += any(rng, kPieces);
  return text;
}

std::string random_mark(std::mt19937& rng, std::size_t index) {
  const auto coordinate = [&rng] {
    return pick(rng, 3) ? std::to_string(static_cast<std::int32_t>(rng())) : any(rng, kCoordinates);
  };
  std::string mark = "[GeoMark" + std::to_string(index) + "]\n";
  mark += "X=" + coordinate() + "\nY=" + coordinate() + "\n";
  // In the converter's order most of the time, so that the marks go on.
  const char* keys[] = {"Name", "Info", "Tel"};
  if (pick(rng, 8) == 0) std::swap(keys[0], keys[2]);
  for (const char* key : keys) mark += std::string(key) + "=" + random_text(rng) + "\n";
  return mark.substr(0, mark.size() - 1);
}

std::string random_description(std::mt19937& rng) {
  std::string text = pick(rng, 10) == 0 ? "\xEF\xBB\xBF" : "";
  if (pick(rng, 10) < 7) text += "[MapInfo]\nB=1\nGeoMark=1\n";
  std::size_t marks = 0;
  // Often a run of whole marks first, so that maps of many marks come out.
  if (pick(rng, 2) == 0) {
    for (std::size_t n = 2 + pick(rng, 12); marks < n; ++marks)
      text += random_mark(rng, marks) + "\n";
  }
  const std::size_t lines = 5 + pick(rng, 60);
  // Now and then a long run of comments, so that reading the file in chunks
  // splits lines (overlong ones too) at the chunk's end.
  const std::size_t padding_at = pick(rng, 40) == 0 ? pick(rng, lines) : lines;
  for (std::size_t i = 0; i < lines; ++i) {
    if (i == padding_at) {
      const std::size_t width = 1 + pick(rng, 300);
      while (text.size() < 65536 - 200 + pick(rng, 400))
        text += "#" + std::string(width, 'p') + "\n";
    }
    std::string line;
    switch (pick(rng, 16)) {
      case 0:
      case 1:
      case 2:
      case 3:
        line = "[" + any(rng, kSections) + (pick(rng, 10) ? "]" : "") + (pick(rng, 10) ? "" : " x");
        break;
      case 11:
        line = "# comment";
        break;
      case 12:
        break;
      case 13:
        line = pick(rng, 2) ? "junk" : "   ";
        break;
      case 14:  // overlong: its tail looks like a header or an entry
        line = any(rng, kKeys) + "=" + std::string(280 + pick(rng, 200), 'v') +
               (pick(rng, 2) ? "[" + any(rng, kSections) + "]" : any(rng, kKeys) + "=5");
        break;
      case 15:
        line = any(rng, kKeys) + std::string(1, '\0') + "=" + any(rng, kValues);
        if (pick(rng, 2)) line = any(rng, kKeys) + "=" + any(rng, kValues) + '\0' + "9";
        break;
      case 10:  // a whole mark, numbered on from the last one
        if (pick(rng, 2)) {
          line = random_mark(rng, marks++);
          break;
        }
        [[fallthrough]];
      default:
        line = any(rng, kKeys) + "=" + any(rng, kValues);
        if (pick(rng, 8) == 0) line += std::string(pick(rng, 300), 'w');
    }
    text += line;
    if (i + 1 < lines || pick(rng, 2)) text += pick(rng, 3) ? "\r\n" : "\n";
  }
  return text;
}

std::string random_map(std::mt19937& rng) {
  std::string text = pick(rng, 10) == 0 ? "\xEF\xBB\xBF" : "";
  text += "[MapInfo]\nMAP_NAME=" + random_text(rng) + "\nB=1\nGeoMark=1\n";
  const std::size_t marks = 1 + pick(rng, 14);
  for (std::size_t i = 0; i < marks; ++i) {
    const std::string header = "[GeoMark" + std::to_string(i) + "]";
    std::string mark = random_mark(rng, i);
    switch (pick(rng, 16)) {
      case 0:  // empty: a later section answers for it
        mark = header;
        break;
      case 1: {  // one key missing
        const std::size_t from = mark.find('\n', 1 + pick(rng, mark.size() - 1));
        if (from != std::string::npos) mark.erase(from, mark.find('\n', from + 1) - from);
        break;
      }
      case 2:  // keys that stand twice
        mark += "\nX=5\nName=again";
        break;
      case 3:  // a section of many entries the loader never asks for
        for (int k = 0; k < 40; ++k) mark += "\nNote" + std::to_string(k) + "=n";
        break;
      case 4:  // a section the loader never asks for
        text += "[Notes]\nX=1\nTel=note\n";
        break;
      case 5:  // a header without a name
        text += "[]\nX=2\n";
        break;
      case 6:  // a key that answers by its start
        mark.replace(mark.find("\nY="), 3, "\nYy=");
        break;
      case 7:
        mark.insert(mark.find('\n'), "\n# comment\n");
        break;
      case 8:  // out of order: a later mark's section first
        text += "[GeoMark" + std::to_string(i * 10 + 1 + pick(rng, 9)) + "]\nX=3\n";
        break;
      case 9:  // a section repeated
        text += header + "\nTel=first\n";
        break;
      default:
        break;
    }
    text += mark + (pick(rng, 3) ? "\r\n" : "\n");
  }
  return text;
}
