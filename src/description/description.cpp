#include "description/description.h"

std::string Description_Mark_Section(std::size_t mark) {
  return std::string(DESCRIPTION_MARK_PREFIX) + std::to_string(mark);
}
