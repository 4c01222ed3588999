#include "description/description.h"

std::string Description_Mark_Section(std::size_t mark) {
  return std::string(DESCRIPTION_MARK_PREFIX) + std::to_string(mark);
}

std::optional<std::uint64_t> Description_Mark_Of(std::string_view name) {
  return INI_Section_Number(name, DESCRIPTION_MARK_PREFIX);
}
