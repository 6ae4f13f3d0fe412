# The SDL2 window backend, built into demo3d_core.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_sources(demo3d_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp)
target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_WINDOW)
target_link_libraries(demo3d_core PUBLIC PkgConfig::SDL2)
