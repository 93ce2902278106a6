# talo_win32_program(target): target becomes a Win32 GUI program entered at
# wWinMain. On Windows that is a WIN32 executable (MinGW wants -municode for
# the wide-character entry; MSVC finds wWinMain by itself); on Linux
# winport_main supplies the main that calls wWinMain.
function(talo_win32_program target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    if(MINGW)
      target_link_options(${target} PRIVATE -municode)
    endif()
  else()
    target_link_libraries(${target} PRIVATE winport_main)
  endif()
endfunction()
