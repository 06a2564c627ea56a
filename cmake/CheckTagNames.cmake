# Checks that no source outside the tables that name them spells a tag code (0xF5xx) bare: the
# codes are named in bookfile/KVFTagCodes.h and sized in the tag table of bookfile/KVFTag.cpp.
# Tests may spell codes the format leaves undefined, so tests/ folders are not read.
# Run as: cmake -DROOT=<source dir> -P CheckTagNames.cmake
cmake_minimum_required(VERSION 3.25)

set(found "")
foreach(room IN ITEMS bookfile render page scrapbook tools bench)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${room}/*.cpp ${ROOT}/${room}/*.h)
  foreach(source IN LISTS sources)
    if(source MATCHES "/tests/" OR source STREQUAL "bookfile/KVFTagCodes.h" OR source STREQUAL "bookfile/KVFTag.cpp")
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "0[xX][fF]5[0-9A-Fa-f][0-9A-Fa-f]([^0-9A-Za-z_]|$)")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND found "${source}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Bare tag codes (name them in bookfile/KVFTagCodes.h):\n  ${text}")
endif()
