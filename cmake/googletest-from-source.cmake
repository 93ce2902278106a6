# GoogleTest for the Windows and web cross builds: Debian's libgtest-dev ships
# only Linux binaries, so its sources are compiled here with the same toolchain.
# Gives the same GTest::gtest and GTest::gtest_main targets find_package does.
set(TALO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${TALO_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TALO_GTEST_SOURCE_DIR} (Debian: libgtest-dev)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# WebAssembly under Node has no threads without SharedArrayBuffer workers.
if(EMSCRIPTEN)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${TALO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Listing the tests of a Windows or web binary means starting Wine or Node; do
# it when ctest runs instead of after every link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
