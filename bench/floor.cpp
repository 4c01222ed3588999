// qrlfs-floor - the least any command of this project does, as a yardstick:
// read its inputs whole into huge-page memory, fill an output of the size the
// command writes, touching every cache line of it, and write that durably
// (temporary file, fsync, rename). No parsing at all; with --xml, the first
// input is also parsed by libexpat in the pieces the XML imports hand it, with
// no handlers: the least any import through that library can do; with
// --json, by the JSON library's event reader, taking every event and doing
// nothing with it, the same for the GeoJSON import.
//
//   qrlfs-floor [--xml | --json] OUTPUT BYTES INPUT...
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import/xml_reader.h"
#include "io/huge_pages.h"

namespace {

// The whole file at path, or an empty buffer when it cannot be read.
Huge_Buffer read_whole(const char* path) {
  const int in = ::open(path, O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) return {};
  const auto size = static_cast<std::size_t>(st.st_size);
  Huge_Buffer text(size + 1);
  const bool read = ::read(in, text.data(), size) == static_cast<ssize_t>(size);
  ::close(in);
  return read && size > 0 ? std::move(text) : Huge_Buffer();
}

// Whether libexpat, given the text in the imports' pieces, reads it as well-formed XML.
bool parse_xml(const Huge_Buffer& text) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return false;
  const std::size_t size = text.size() - 1;  // read_whole's buffer has one byte more
  bool good = true;
  for (std::size_t at = 0; good && at < size; at += XML_PIECE) {
    const std::size_t piece = std::min(XML_PIECE, size - at);
    good = XML_Parse(parser, text.data() + at, static_cast<int>(piece), at + piece == size) ==
           XML_STATUS_OK;
  }
  XML_ParserFree(parser);
  return good;
}

// Takes every event of a JSON text and keeps none.
struct Every_Event final : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// Whether the JSON library's event reader reads the text as JSON.
bool parse_json(const Huge_Buffer& text) {
  Every_Event events;
  const char* first = text.data();
  return nlohmann::json::sax_parse(first, first + text.size() - 1, &events);
}

}  // namespace

int main(int argc, char** argv) {
  const bool xml = argc > 1 && std::strcmp(argv[1], "--xml") == 0;
  const bool json = argc > 1 && std::strcmp(argv[1], "--json") == 0;
  if (xml || json) {
    --argc;
    ++argv;
  }
  if (argc < 4) return 2;
  std::vector<Huge_Buffer> inputs;
  for (int i = 3; i < argc; ++i) {
    inputs.push_back(read_whole(argv[i]));
    if (inputs.back().size() < 2) return 1;
  }
  const auto bytes = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  const Huge_Buffer image(bytes + 1);
  const Huge_Buffer& text = inputs.front();
  if ((xml && !parse_xml(text)) || (json && !parse_json(text))) return 1;
  for (std::size_t i = 0; i < bytes; i += 64) image.data()[i] = text.data()[i % text.size()];
  const std::string out = argv[1], tmp = out + ".tmp";
  const int fd = ::open(tmp.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, image.data(), bytes) != static_cast<ssize_t>(bytes) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0) {
    return 1;
  }
  return 0;
}
