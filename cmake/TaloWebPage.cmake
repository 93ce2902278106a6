# talo_add_web_page(target page [WAITING function...]): the web build's
# program `target`, which links winport_main, becomes the page
# <build>/web/<page>.html with its <target>.js and <target>.wasm beside it:
# the layer's window shell (winport/backends/web/web_shell.js and
# web_page.html.in) around the program. WAITING names the program's
# functions that may be on the stack when PeekMessageW or SwapBuffers waits
# for the browser, as the wasm name section has them.
function(talo_add_web_page target page)
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "talo_add_web_page is for the web build (cmake --preset web)")
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" WAITING)
  set(folder ${CMAKE_BINARY_DIR}/web)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder} SUFFIX .js)
  # A page, not a Node program. The loop's end comes asynchronously, so the
  # shell starts main itself and ends the runtime with its status. -g0: the
  # page weighs what its code does, whatever the build type's debug info.
  # No file system: the capture's frames go to the page (the programs under
  # Node, which read real files, keep theirs). emmalloc: the frame allocates
  # nothing, and it is the lighter allocator. The runtime reads of Module only
  # what the shell (web_shell.js) sets, and decodes text with the browser's
  # TextDecoder alone.
  #
  # Asyncify instruments only the functions that may be on the stack at a
  # wait: the layer's and the program's. One outside the list would go on as
  # if the wait had returned; the test tree's assertions trap instead
  # (tests/web/unlisted_wait_test.js). A name the optimiser has inlined into
  # its caller is missing from the wasm, which the link says in a warning.
  # The release page's wasm is optimised for size at the link (-Os: -Oz
  # makes the frame an eighth slower), its code compiled for speed.
  #
  # The script's first line (web_eager.js, ahead of everything the link
  # writes) is V8's explicit compile hint: the program's start calls most of
  # its functions, which V8 then compiles as the script arrives, off the
  # page's thread, instead of one by one at their first calls, on it.
  set(waiting ${WINPORT_WEB_WAITING} ${arg_WAITING})
  string(JOIN "," waiting ${waiting})
  target_link_options(${target} PRIVATE
    "SHELL:--extern-pre-js ${WINPORT_WEB_EAGER}" "SHELL:--pre-js ${WINPORT_WEB_SHELL}"
    -sENVIRONMENT=web -sFILESYSTEM=0 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sMALLOC=emmalloc -g0
    "-sINCOMING_MODULE_JS_API=[print,printErr,preRun,onExit,onAbort,onRuntimeInitialized,instantiateWasm]" -sTEXTDECODER=2
    "-sASYNCIFY_ONLY=[${waiting}]" $<IF:$<CONFIG:Release>,-Os,-sASSERTIONS=1>)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${WINPORT_WEB_EAGER} ${WINPORT_WEB_SHELL} ${WINPORT_WEB_LIBRARY}
    ${WINPORT_GL_WEBGL_LIBRARY})
  set(TALO_PAGE_TITLE ${target})
  set(TALO_PAGE_SCRIPT ${target}.js)
  set(TALO_PAGE_WASM ${target}.wasm)
  # The template's comments and indentation are for its readers, not for the
  # page's weight (it has no preformatted text).
  file(READ ${WINPORT_WEB_PAGE_TEMPLATE} template)
  string(REGEX REPLACE "[ \n]*/\\*([^*]|\\*+[^*/])*\\*+/" "" template "${template}")
  string(REGEX REPLACE "[ \n]*<!--([^-]|-[^-])*-->" "" template "${template}")
  string(REGEX REPLACE "\n +" "\n" template "${template}")
  file(CONFIGURE OUTPUT ${folder}/${page}.html CONTENT "${template}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WINPORT_WEB_PAGE_TEMPLATE})
endfunction()
