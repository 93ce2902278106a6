# talo_add_web_page(target page): the web build's program `target`, which
# links winport_main, becomes the page <build>/web/<page>.html with its
# <target>.js and <target>.wasm beside it: the layer's window shell
# (winport/backends/web/web_shell.js and web_page.html.in) around the program.
function(talo_add_web_page target page)
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "talo_add_web_page is for the web build (cmake --preset web)")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/web)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder} SUFFIX .js)
  # A page, not a Node program. The loop's end comes asynchronously, so the
  # shell starts main itself and ends the runtime with its status. -g0: the
  # page weighs what its code does, whatever the build type's debug info.
  # No file system: the capture's frames go to the page (the programs under
  # Node, which read real files, keep theirs).
  #
  # Asyncify instruments every function that may reach a wait, any indirect
  # call counting as one. These runtime functions call nothing of a program
  # that waits (formatted output, operator new, the C++ ABI's casts and
  # destructors, JavaScript's calls into the table, exit's handlers, which
  # only a page has): left as they are, they keep the wasm a fifth lighter.
  # Names as the wasm name section has them.
  set(never_waiting
    operator.new* __cxxabiv1::* dynCall_* legalstub*
    *printf* printf_core out pad fmt_fp pop_arg
    __funcs_on_exit __stdio_exit close_file)
  string(JOIN "," never_waiting ${never_waiting})
  target_link_options(${target} PRIVATE
    "SHELL:--pre-js ${WINPORT_WEB_SHELL}"
    -sENVIRONMENT=web -sFILESYSTEM=0 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 "-sEXPORTED_RUNTIME_METHODS=[ccall]" -g0
    "-sASYNCIFY_REMOVE=[${never_waiting}]")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${WINPORT_WEB_SHELL} ${WINPORT_WEB_LIBRARY}
    ${WINPORT_GL_WEBGL_LIBRARY})
  set(TALO_PAGE_TITLE ${target})
  set(TALO_PAGE_SCRIPT ${target}.js)
  configure_file(${WINPORT_WEB_PAGE_TEMPLATE} ${folder}/${page}.html @ONLY)
endfunction()
