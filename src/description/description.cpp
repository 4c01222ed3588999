#include "description/description.h"

#include <charconv>

std::string Description_Mark_Section(std::size_t mark) {
  std::string out;
  Description_Mark_Section(mark, out);
  return out;
}

void Description_Mark_Section(std::size_t mark, std::string& out) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), mark).ptr;
  // The prefix stays from call to call; only the digits are written anew.
  if (!std::string_view(out).starts_with(DESCRIPTION_MARK_PREFIX))
    out.assign(DESCRIPTION_MARK_PREFIX);
  out.resize(DESCRIPTION_MARK_PREFIX.size());
  out.append(digits.data(), end);
}

std::optional<std::uint64_t> Description_Mark_Of(std::string_view name) {
  return INI_Section_Number(name, DESCRIPTION_MARK_PREFIX);
}
