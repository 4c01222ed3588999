// packed_file.h - files that are packed, not text, told by their bytes.
//
// A spreadsheet's workbook saved as it is, or a map tool's KMZ, is what a
// user most often hands over instead of the text a reader here takes:
// naming it helps more than any message about missing columns or keys.
#pragma once

#include <string_view>

enum class Packed_File { none, xls, xlsx, ods, kmz, zip };

// The kind of packed file these bytes are: a ZIP archive (by its entries'
// names, which stand uncompressed in it: an Excel or OpenDocument workbook,
// KML packed as KMZ, or another archive) or an Office compound file (Excel
// 97-2003); none for anything else.
Packed_File Packed_File_Of(std::string_view bytes);

// The kind as a message names it ("an Excel workbook (.xlsx)").
std::string_view Packed_File_Name(Packed_File kind);
