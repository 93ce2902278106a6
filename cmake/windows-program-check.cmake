# A Windows program as it ships, checked from ctest (demo/CMakeLists.txt):
#   cmake -D OBJDUMP=<objdump> -D PROGRAM=<file.exe> -D MAGIC=<PE32|PE32+> -P windows-program-check.cmake
# fails unless the program has that format, runs in the GUI subsystem and
# imports no DLL beyond Windows' own: a bare Windows has no other.
cmake_policy(VERSION 3.21)
set(windows_dlls gdi32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll)
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE headers TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${status}):\n${headers}")
endif()

string(REGEX MATCH "\nMagic[ \t]+[0-9a-fA-F]+[ \t]+\\(([^)\n]*)\\)" found "${headers}")
if(NOT CMAKE_MATCH_1 STREQUAL MAGIC)
  message(FATAL_ERROR "${PROGRAM} is \"${CMAKE_MATCH_1}\", not ${MAGIC}")
endif()
string(REGEX MATCH "\nSubsystem[ \t]+[0-9a-fA-F]+[ \t]+\\(([^)\n]*)\\)" found "${headers}")
if(NOT CMAKE_MATCH_1 STREQUAL "Windows GUI")
  message(FATAL_ERROR "${PROGRAM} runs in the subsystem \"${CMAKE_MATCH_1}\", not Windows GUI")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: (.*[^ \t\r])[ \t\r]*$" "\\1" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    message(FATAL_ERROR "${PROGRAM} needs ${dll}, which Windows does not have")
  endif()
endforeach()
