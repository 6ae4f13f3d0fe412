# The terminal backend: built into demo3d_core when libchafa is there.
pkg_check_modules(CHAFA IMPORTED_TARGET chafa)
if(CHAFA_FOUND)
  target_sources(demo3d_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp)
  target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_TERMINAL)
  target_link_libraries(demo3d_core PUBLIC PkgConfig::CHAFA ZLIB::ZLIB)
else()
  message(WARNING "libchafa not found (scripts/setup.sh): building without the terminal backend")
endif()
