# The install rules, checked from ctest (demo/CMakeLists.txt):
#   cmake -D BUILD=<tree> -D CONFIG=<config> -D PREFIX=<folder> -D EXPECTED=<file>[,<file>...] -P install-check.cmake
# installs the tree into the emptied PREFIX and fails unless what lands there
# is exactly the files EXPECTED (paths under PREFIX, by commas: ctest would
# split a list) and the folders on their way.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --config "${CONFIG}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE landed LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
file(REMOVE_RECURSE "${PREFIX}")
set(expected "")
string(REPLACE "," ";" expected_files "${EXPECTED}")
foreach(path IN LISTS expected_files)
  while(path)
    list(APPEND expected "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT landed)
list(SORT expected)
if(NOT landed STREQUAL expected)
  string(REPLACE ";" "\n  " landed "${landed}")
  message(FATAL_ERROR "cmake --install put these in the prefix:\n  ${landed}\nnot only ${EXPECTED}")
endif()
