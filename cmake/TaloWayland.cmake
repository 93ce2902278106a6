# The Wayland libraries and tools, found once for the whole tree through
# pkg-config. Optional: without them the Linux build configures as before and
# says what it left out. Sets
#   TALO_WAYLAND_FOUND   wayland-client, wayland-egl, EGL, wayland-scanner and
#                        wayland-protocols are all there; then the targets
#                        PkgConfig::WAYLAND_CLIENT, PkgConfig::WAYLAND_EGL,
#                        PkgConfig::EGL exist, and talo_wayland_protocols()
#                        generates protocol code
#   TALO_LIBDECOR_FOUND  libdecor-0 too (PkgConfig::LIBDECOR)
#   TALO_WESTON_MODULE_FOUND  libweston-desktop-10, weston's plugin headers and
#                        wayland-server, for the tests' compositor module
#                        (PkgConfig::WESTON_MODULE, PkgConfig::WAYLAND_SERVER)

set(TALO_WAYLAND_FOUND OFF)
set(TALO_LIBDECOR_FOUND OFF)
set(TALO_WESTON_MODULE_FOUND OFF)

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(STATUS "Wayland: not built (no pkg-config)")
  return()
endif()

pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET GLOBAL wayland-client)
pkg_check_modules(WAYLAND_EGL QUIET IMPORTED_TARGET GLOBAL wayland-egl)
pkg_check_modules(EGL QUIET IMPORTED_TARGET GLOBAL egl)
pkg_check_modules(WAYLAND_SCANNER QUIET wayland-scanner)
pkg_check_modules(WAYLAND_PROTOCOLS QUIET wayland-protocols)

set(talo_wayland_missing)
foreach(module WAYLAND_CLIENT WAYLAND_EGL EGL WAYLAND_SCANNER WAYLAND_PROTOCOLS)
  if(NOT ${module}_FOUND)
    string(TOLOWER ${module} name)
    string(REPLACE "_" "-" name ${name})
    list(APPEND talo_wayland_missing ${name})
  endif()
endforeach()

if(WAYLAND_SCANNER_FOUND)
  pkg_get_variable(TALO_WAYLAND_SCANNER wayland-scanner wayland_scanner)
  if(NOT TALO_WAYLAND_SCANNER OR NOT EXISTS "${TALO_WAYLAND_SCANNER}")
    find_program(TALO_WAYLAND_SCANNER wayland-scanner)
  endif()
  if(NOT TALO_WAYLAND_SCANNER)
    list(APPEND talo_wayland_missing "the wayland-scanner program")
  endif()
endif()
if(WAYLAND_PROTOCOLS_FOUND)
  pkg_get_variable(TALO_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()

if(talo_wayland_missing)
  list(JOIN talo_wayland_missing ", " talo_wayland_missing)
  message(STATUS "Wayland: not built (missing ${talo_wayland_missing}; scripts/test installs them)")
  return()
endif()
set(TALO_WAYLAND_FOUND ON)
# The generated protocol code is C.
enable_language(C)

pkg_check_modules(LIBDECOR QUIET IMPORTED_TARGET GLOBAL libdecor-0)
set(TALO_LIBDECOR_FOUND ${LIBDECOR_FOUND})

pkg_check_modules(WESTON_MODULE QUIET IMPORTED_TARGET GLOBAL libweston-desktop-10 libweston-10 weston)
pkg_check_modules(WAYLAND_SERVER QUIET IMPORTED_TARGET GLOBAL wayland-server)
if(WESTON_MODULE_FOUND AND WAYLAND_SERVER_FOUND)
  set(TALO_WESTON_MODULE_FOUND ON)
endif()
if(NOT TALO_WESTON_MODULE_FOUND)
  message(STATUS "Wayland: the tests' weston module not built (missing libweston-10-dev)")
endif()

# talo_wayland_protocols(target [SERVER] protocol...) makes the static library
# target from the code wayland-scanner generates at build time for each
# protocol, given by its file under wayland-protocols' folder (as
# stable/xdg-shell/xdg-shell.xml): a client's, or with SERVER a compositor's.
# Its users include "<name>-client-protocol.h" (or "-server-protocol.h"), with
# <name> the file's name without .xml.
function(talo_wayland_protocols target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SERVER" "" "")
  set(side client)
  set(library PkgConfig::WAYLAND_CLIENT)
  if(arg_SERVER)
    set(side server)
    set(library PkgConfig::WAYLAND_SERVER)
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(sources)
  foreach(protocol ${arg_UNPARSED_ARGUMENTS})
    set(xml ${TALO_WAYLAND_PROTOCOLS_DIR}/${protocol})
    if(NOT EXISTS ${xml})
      message(FATAL_ERROR "wayland-protocols has no ${protocol}")
    endif()
    get_filename_component(name ${protocol} NAME_WE)
    set(header ${folder}/${name}-${side}-protocol.h)
    set(code ${folder}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${TALO_WAYLAND_SCANNER} ${side}-header ${xml} ${header}
      COMMAND ${TALO_WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "wayland-scanner: ${name}"
      VERBATIM)
    list(APPEND sources ${header} ${code})
  endforeach()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${folder})
  target_link_libraries(${target} PUBLIC ${library})
endfunction()
