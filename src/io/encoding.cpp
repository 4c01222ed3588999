#include "io/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

std::string upper(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

bool Encoding_Known(std::string_view name) {
  return std::any_of(std::begin(ENCODING_NAMES), std::end(ENCODING_NAMES),
                     [&](std::string_view known) { return upper(known) == upper(name); });
}

bool Encoding_Has_Utf16_Bom(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

std::optional<std::string> Encoding_To_Utf8(std::string_view bytes, std::string_view name,
                                            std::size_t& bad_offset) {
  std::string from = upper(name);
  std::size_t skipped = 0;
  if (from == "UTF-16") {
    from = bytes.starts_with("\xFE\xFF") ? "UTF-16BE" : "UTF-16LE";
    if (Encoding_Has_Utf16_Bom(bytes)) skipped = 2;
    bytes.remove_prefix(skipped);
  }
  const Converter converter("UTF-8", from.c_str());
  if (!converter.ok()) {
    bad_offset = 0;
    return std::nullopt;
  }
  // Each input byte takes at most three bytes of UTF-8 (and a UTF-16 pair four).
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());  // iconv's interface; it reads only
  std::size_t in_left = bytes.size();
  char* at = out.data();
  std::size_t out_left = out.size();
  if (::iconv(converter.get(), &in, &in_left, &at, &out_left) == static_cast<std::size_t>(-1)) {
    bad_offset = skipped + static_cast<std::size_t>(in - bytes.data());
    return std::nullopt;
  }
  out.resize(out.size() - out_left);
  return out;
}
