// ini.h - the marks as a map description that qrlfs converts back exactly.
//
//   [MapInfo]            MAP_NAME (options.map_name), B=1, GeoMark=1
//   [GeoMark<i>]         X, Y, Name, Info, Tel, one section a mark in order
//
// CRLF line ends. For every mark file qrlfs writes, converting this text
// gives the same file byte for byte. What a description cannot hold is
// written in the nearest form that keeps the other marks, with a warning:
// a line break in a text becomes a blank; an empty text, which would end
// the marks, becomes one blank (unless it is in mark 0 of a one-mark file
// and no later text of it is lost); bytes after a text's NUL are dropped; a
// text without a NUL is cut as the converter would cut it; a coordinate of
// 850206 (the number that stands for "no value") becomes 850207; a file of
// no marks gives a description without marks.
#pragma once

#include <span>
#include <string>

#include "export/export.h"

void Export_Ini(const Marks& marks, const Export_Options& options, Export_Warnings& warnings,
                Text_Sink& out);
