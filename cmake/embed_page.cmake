# Makes the header that holds the map page's text (cmake -P, run by the
# build): page.html with page.css and page.js set into it, cut in two where
# the marks' data goes.
#
#   cmake -DPAGE_DIR=src/export/page -DOUTPUT=.../page_text.h -P cmake/embed_page.cmake
file(READ "${PAGE_DIR}/page.html" html)
file(READ "${PAGE_DIR}/page.css" css)
file(READ "${PAGE_DIR}/page.js" js)
string(REPLACE "@PAGE_STYLE@" "${css}" html "${html}")
string(REPLACE "@PAGE_SCRIPT@" "${js}" html "${html}")
string(FIND "${html}" "@MAP_DATA@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "page.html has no @MAP_DATA@")
endif()
string(SUBSTRING "${html}" 0 ${at} head)
string(LENGTH "@MAP_DATA@" marker)
math(EXPR rest "${at} + ${marker}")
string(SUBSTRING "${html}" ${rest} -1 tail)
file(WRITE "${OUTPUT}"
  "// Made by the build from src/export/page/ (cmake/embed_page.cmake); edit those files.\n"
  "#pragma once\n\n#include <string_view>\n\n"
  "// The page up to the marks' data, and after it.\n"
  "inline constexpr std::string_view HTML_PAGE_HEAD = R\"qrlfs_page(${head})qrlfs_page\";\n"
  "inline constexpr std::string_view HTML_PAGE_TAIL = R\"qrlfs_page(${tail})qrlfs_page\";\n")
