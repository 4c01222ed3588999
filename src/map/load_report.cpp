#include "map/load_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "map/map.h"

namespace {

constexpr std::size_t kShown = 60;

// A description's text as it may be shown on a terminal: control bytes,
// quotes and backslashes escaped, and cut short when long.
std::string escape(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += "0123456789abcdef"[byte >> 4];
      out += "0123456789abcdef"[byte & 0xF];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return text.size() > kShown ? out + "..." : out;
}

// A section name from the description, in brackets, escaped.
std::string bracketed(std::string_view name) {
  return "[" + escape(name) + "]";
}

// A text from the description, quoted and escaped.
std::string quote(std::string_view text) {
  const std::string escaped = escape(text);
  return text.size() > kShown ? "\"" + escaped.substr(0, escaped.size() - 3) + "\"..."
                              : "\"" + escaped + "\"";
}

std::string count_marks(std::uint64_t marks) {
  return std::to_string(marks) + (marks == 1 ? " mark" : " marks");
}

// Why a value gave no integer.
std::string not_an_integer(std::string_view key, std::string_view value) {
  if (value == "850206") {
    return std::string(key) + " is 850206, the number that stands for \"no value\"";
  }
  return std::string(key) + " is " + quote(value) + ", not an integer";
}

// The mark number of a header named GeoMark<n> (plain decimal), if it is one.
std::optional<std::uint64_t> mark_number(std::string_view name) {
  constexpr std::string_view kPrefix = "GeoMark";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

}  // namespace

Load_Report::Load_Report(Ini_View& view, const std::filesystem::path& path,
                         std::vector<Diagnostic>& out)
    : view_(&view), file_(path.string()), out_(&out) {}

void Load_Report::say(std::optional<std::size_t> line, Diagnostic::Kind kind,
                      const std::string& message) {
  if (out_ == nullptr) return;
  static constexpr std::array<std::string_view, 3> kNames{"note", "warning", "error"};
  std::string text = file_ + ":";
  if (line) text += std::to_string(*line) + ":";
  text += " ";
  text += kNames[static_cast<std::size_t>(kind)];
  text += ": " + message;
  out_->push_back({kind, std::move(text)});
}

void Load_Report::unreadable(int error) {
  say(std::nullopt, Diagnostic::Kind::error,
      "cannot open the description: " + std::string(std::strerror(error)));
  out_ = nullptr;
}

void Load_Report::switch_value(const Answer& found, std::string_view key, std::int32_t value) {
  if (out_ == nullptr) return;
  const std::string fix = "write " + std::string(key) + "=1 in [MapInfo] to convert the marks";
  if (!found) {
    say(std::nullopt, Diagnostic::Kind::error, "[MapInfo] has no " + std::string(key) + "; " + fix);
  } else if (value == INI_NO_VALUE) {
    say(found->line, Diagnostic::Kind::error,
        not_an_integer(key, found->value) + " (the line reads " +
            quote(std::string(found->key) + "=" + std::string(found->value)) + "); " + fix);
  } else {
    this->value(found, "MapInfo", key);
    if (value != 1) {
      say(found->line, Diagnostic::Kind::warning,
          std::string(key) + " is " + std::to_string(value) +
              ", not 1, so no mark is read: the mark file holds one empty mark");
    }
  }
}

void Load_Report::value(const Answer& found, std::string_view section, std::string_view key) {
  if (out_ == nullptr || !found) return;
  // The loader asks a section's keys in a row: keep each header once.
  if (answering_headers_.empty() || answering_headers_.back() != found->header_line) {
    answering_headers_.push_back(found->header_line);
  }
  if (found->section != section &&
      substitutions_.emplace(std::string(section), found->header_line).second) {
    say(found->header_line, Diagnostic::Kind::warning,
        bracketed(found->section) + " answers for [" + std::string(section) +
            "]: section names match by their start");
  }
  if (found->key != key) {
    say(found->line, Diagnostic::Kind::warning,
        "the key " + quote(found->key) + " answers for " + std::string(key) + " in [" +
            std::string(section) + "]: keys match by their start");
  }
}

void Load_Report::text(const Answer& found, std::string_view section, std::string_view key,
                       std::size_t limit) {
  value(found, section, key);
  if (out_ == nullptr || !found || found->value.size() <= limit) return;
  say(found->line, Diagnostic::Kind::warning,
      std::string(key) + " in [" + std::string(section) + "] is " +
          std::to_string(found->value.size()) + " bytes, cut to fit the " + std::to_string(limit) +
          " bytes it may hold");
}

void Load_Report::marks_end(std::size_t index, std::string_view section, std::string_view key,
                            const Answer& found, std::uint64_t marks) {
  if (out_ == nullptr) return;
  value(found, section, key);
  const std::string end = ", so the marks end there: " + count_marks(marks) + " converted";
  const std::string where = " in [" + std::string(section) + "]";
  if (found) {
    // A text ends the marks only when empty, a coordinate when no integer.
    say(found->line, Diagnostic::Kind::warning,
        found->value.empty() ? std::string(key) + where + " is empty" + end
                             : not_an_integer(std::string(key) + where, found->value) + end);
  } else if (const auto header = view_->header_line(section)) {
    say(*header, Diagnostic::Kind::warning,
        "[" + std::string(section) + "] has no " + std::string(key) + end);
  } else if (index == 0) {
    say(std::nullopt, Diagnostic::Kind::warning,
        "there is no [GeoMark0], so the mark file holds one empty mark");
  }
}

void Load_Report::after_marks(std::size_t last) {
  if (out_ == nullptr) return;
  std::sort(answering_headers_.begin(), answering_headers_.end());
  std::optional<Ini_View::Header> first;
  std::uint64_t first_number = 0;
  view_->for_each_header([&](const Ini_View::Header& header) {
    const auto number = mark_number(header.name);
    if (!number || *number <= last || (first && *number >= first_number)) return;
    if (std::binary_search(answering_headers_.begin(), answering_headers_.end(), header.line)) {
      return;
    }
    first = header;
    first_number = *number;
  });
  if (!first) return;
  const std::string name = bracketed(first->name);
  if (first_number >= MAX_GEOMARK) {
    say(first->line, Diagnostic::Kind::warning,
        name + " and any later mark sections are never read: a map holds at most " +
            std::to_string(MAX_GEOMARK) + " marks");
  } else {
    say(first->line, Diagnostic::Kind::warning,
        name + " is never read: the marks end at GeoMark" + std::to_string(last));
  }
}
