# A web page's weight, checked from ctest (demo/CMakeLists.txt):
#   cmake -D LIMIT=<bytes> -D FILES=<file>,<file>... -P page-weight-check.cmake
# fails when the files together, uncompressed, weigh more than LIMIT bytes,
# naming each file's size.
string(REPLACE "," ";" files "${FILES}")
set(total 0)
set(sizes "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no ${file}")
  endif()
  file(SIZE "${file}" size)
  math(EXPR total "${total} + ${size}")
  get_filename_component(name "${file}" NAME)
  string(APPEND sizes "\n  ${name}: ${size}")
endforeach()
message(STATUS "page weight ${total} bytes of ${LIMIT}:${sizes}")
if(total GREATER LIMIT)
  message(FATAL_ERROR "the page weighs ${total} bytes, more than ${LIMIT}:${sizes}")
endif()
