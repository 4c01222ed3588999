/*
 * Turns a mark's number into its section name and back, and builds the bracketed headers for
 * messages from the same names.
 */
#include "description/description.h"

#include <charconv>

std::string Description_Mark_Section(std::size_t mark) {
  std::string out;
  Description_Mark_Section(mark, out);
  return out;
}

void Description_Mark_Section(std::size_t mark, std::string& out) {
  // A 64-bit number has at most 20 digits, so to_chars has room for it.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), mark).ptr;
  // The prefix stays from call to call; only the digits are written anew.
  if (!std::string_view(out).starts_with(DESCRIPTION_MARK_PREFIX))
    out.assign(DESCRIPTION_MARK_PREFIX);
  // Drops the digits of an earlier call: GeoMark12 is cut to GeoMark before 3 is appended.
  out.resize(DESCRIPTION_MARK_PREFIX.size());
  out.append(digits.data(), end);
}

std::string Description_Map_Header() {
  return "[" + std::string(DESCRIPTION_MAP_SECTION) + "]";
}

std::string Description_Mark_Header(std::size_t mark) {
  return "[" + Description_Mark_Section(mark) + "]";
}

std::string Description_Mark_Headers() {
  return "[" + std::string(DESCRIPTION_MARK_PREFIX) + "N]";
}

std::optional<std::uint64_t> Description_Mark_Of(std::string_view name) {
  if (name.size() <= DESCRIPTION_MARK_PREFIX.size() || name[0] != DESCRIPTION_MARK_PREFIX[0] ||
      !name.starts_with(DESCRIPTION_MARK_PREFIX)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(DESCRIPTION_MARK_PREFIX.size());
  // A lone 0 passes but 07 does not, so no two names give the same number.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Parsing stops at the first non-digit, so 3x leaves end short; a sign or overflow sets error.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}
