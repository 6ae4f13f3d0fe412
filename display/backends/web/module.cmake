# The browser backend and its page, in a build with emscripten only.
if(NOT EMSCRIPTEN)
  demo3d_backend(web)
  return()
endif()
target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web.cpp)
demo3d_backend(web RANK 20 ROW webBackend)
target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_WEB)
# The host catches exceptions, with wasm's own (no wrapper per call: 25 KB
# less); libpng's longjmp keeps emscripten's JavaScript one.
target_compile_options(demo3d_core PUBLIC -fwasm-exceptions)
# main sets the run up and returns; the page calls the turns (app/main_web.cpp).
target_link_options(demo3d_core PUBLIC
  -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0
  -sENVIRONMENT=web -sFILESYSTEM=0 -sMALLOC=emmalloc
  "-sEXPORTED_FUNCTIONS=_main"
  "-sEXPORTED_RUNTIME_METHODS=callMain,UTF8ToString")

# The page: one file, its script and style inside.
set(page ${CMAKE_SOURCE_DIR}/web)
file(READ ${page}/page.js DEMO3D_PAGE_SCRIPT)
file(READ ${page}/page.css DEMO3D_PAGE_STYLE)
configure_file(${page}/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page}/page.js ${page}/page.css)
