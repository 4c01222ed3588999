// file_kind.h - telling a description from files that are no description.
//
// Private to the map unit. A file that lacks the B switch may simply be
// something else: an empty file, a mark file, UTF-16 text, binary data, or a
// text whose lines end in CR alone. Saying so helps more than any message
// about missing keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why the file of these bytes is no description, as the end of a message;
// nullopt when it may be one.
std::optional<std::string> Map_Not_A_Description(std::string_view bytes);
