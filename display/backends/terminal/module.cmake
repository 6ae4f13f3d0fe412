# The terminal backend. Its options are known in every build.
target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
if(EMSCRIPTEN OR WIN32)
  demo3d_backend(terminal OPTIONS terminalOptions)
  return()  # the browser is the only host there; Windows has no POSIX terminal
endif()
demo3d_backend(terminal RANK 20 ROW terminalBackend)
target_sources(demo3d_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/braille.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/choosepainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kitty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ownership.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixelpainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sixel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminfo.cpp)
# What a terminal can do, from the terminfo database.
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
target_link_libraries(demo3d_core PUBLIC ZLIB::ZLIB PkgConfig::TINFO)
