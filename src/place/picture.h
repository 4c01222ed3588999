// picture.h - the size of a map picture, read from its header.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct Picture_Size {
  std::uint32_t width;
  std::uint32_t height;
};

// The size in pixels of the PNG or JPEG picture whose bytes these are (the
// header is enough); nullopt when it is neither, or its header is cut short.
std::optional<Picture_Size> Place_Picture_Size(std::string_view bytes);
