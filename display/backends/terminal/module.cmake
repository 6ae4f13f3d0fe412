# The terminal backend; sixel pictures too where libchafa is there.
if(EMSCRIPTEN OR WIN32)
  return()  # the browser is the only host there; Windows has no POSIX terminal
endif()
option(DEMO3D_SIXEL "Sixel pictures in the terminal, with libchafa" ON)
target_sources(demo3d_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/braille.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp)
target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_TERMINAL)
target_link_libraries(demo3d_core PUBLIC ZLIB::ZLIB)
if(DEMO3D_SIXEL)
  pkg_check_modules(CHAFA IMPORTED_TARGET chafa)
  if(CHAFA_FOUND)
    target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sixel.cpp)
    target_compile_definitions(demo3d_core PRIVATE DEMO3D_HAVE_SIXEL)
    target_link_libraries(demo3d_core PUBLIC PkgConfig::CHAFA)
    set(DEMO3D_HAVE_SIXEL ON)
  else()
    message(WARNING "libchafa not found (scripts/setup.sh): the terminal shows no sixel pictures")
  endif()
endif()
