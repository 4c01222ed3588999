# Makes a header that holds files as text (cmake -P, run by the build): each
# NAME=FILE of FILES becomes inline constexpr std::string_view NAME.
#
#   cmake -DFILES="EDIT_PAGE_JS=src/edit/page/edit.js;..." -DOUTPUT=.../x.h -P cmake/embed_files.cmake
set(text "// Made by the build (cmake/embed_files.cmake); edit the files it names.\n#pragma once\n\n#include <string_view>\n\n")
foreach(entry ${FILES})
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 file)
  file(READ "${file}" content)
  string(FIND "${content}" ")qrlfs_file\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the text's own end")
  endif()
  string(APPEND text "inline constexpr std::string_view ${name} = R\"qrlfs_file(${content})qrlfs_file\";\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
