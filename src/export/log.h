// log.h - the listing: one block of four lines and an empty line a mark.
//
//   Num=<i>    X=<X>      Y=<Y>
//   Name=<Name>
//   Tel=<Tel>
//   Info=<Info>
//
// with LF line ends; each text is listed up to its NUL or its field's end.
#pragma once

#include <span>
#include <string>

#include "markfile/qrlfs_file.h"

std::string Export_Log(std::span<const QRLFS_Mark> marks);
