// listing.h - the listing: one block of four lines and an empty line a mark.
//
//   Num=<i>    X=<X>      Y=<Y>
//   Name=<Name>
//   Tel=<Tel>
//   Info=<Info>
//
// with LF line ends; each text is listed up to its NUL or its field's end.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/replace_file.h"
#include "io/text_sink.h"
#include "markfile/qrlfs_file.h"

// Appends the listing of marks to out.
void QRLFS_Listing(const Marks& marks, Text_Sink& out);

// Prints "Read Size <n>\n" through print when there are n > 0 marks, and
// replaces the file at output with their listing (links as File_Replace takes them).
std::optional<Replace_Failure> QRLFS_Write_Listing(
    const Marks& marks, const std::filesystem::path& output, Links links,
    const std::function<void(std::string_view)>& print);
