# The terminal backend.
if(EMSCRIPTEN)
  return()  # the browser is the only host there
endif()
target_sources(demo3d_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/braille.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sixel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp)
target_link_libraries(demo3d_core PUBLIC ZLIB::ZLIB)
