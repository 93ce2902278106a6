# Builds the portable tests for WebAssembly with Emscripten (Debian's
# emscripten) and runs them under Node:
#   cmake --preset web     (CMakePresets.json)
# Emscripten's own toolchain file does the compiling; this one finds it and
# makes Node, with the flags the loader needs, the runner of ctest and of
# gtest_discover_tests.
if(NOT TALO_EMSCRIPTEN_ROOT)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT
    OUTPUT_VARIABLE TALO_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE talo_status)
  if(NOT talo_status EQUAL 0 OR NOT EXISTS ${TALO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
    message(FATAL_ERROR "No Emscripten found through em-config (Debian: emscripten)")
  endif()
endif()

find_program(TALO_NODE NAMES node nodejs)
if(NOT TALO_NODE)
  message(FATAL_ERROR "No node to run the WebAssembly tests with (Debian: nodejs)")
endif()

# Node 18 and later have a fetch of their own, and Emscripten's loader then
# fetches the .wasm by its file path, which fetch refuses as a URL; without
# fetch the loader reads the file.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALO_NODE} --no-experimental-fetch)

include(${TALO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# The optimising link runs Emscripten's JavaScript optimiser under Node, which
# needs acorn; Debian installs it in /usr/share/nodejs, where Debian's own Node
# looks but another build of Node does not.
execute_process(COMMAND ${TALO_NODE} -e "require.resolve('acorn')"
  RESULT_VARIABLE talo_status OUTPUT_QUIET ERROR_QUIET)
if(NOT talo_status EQUAL 0 AND EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()
