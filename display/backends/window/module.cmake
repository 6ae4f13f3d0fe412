# The SDL2 window backend, where SDL2 is there. Its options are known in
# every build: one without the window refuses them by name.
target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
if(NOT EMSCRIPTEN)
  option(DEMO3D_WINDOW "The window backend, with SDL2" ON)
endif()
# Every platform's window: presenting (damage, scaling), events and waits.
set(DEMO3D_WINDOW_SHARED
  ${CMAKE_CURRENT_LIST_DIR}/sdlwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/damage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp)
if(DEMO3D_WINDOW AND WIN32)
  # SDL2 built for Windows, linked in statically; its pkg-config file would
  # bring SDL's own main and the GUI subsystem along.
  find_package(SDL2 CONFIG REQUIRED)
  target_sources(demo3d_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/platform_windows.cpp
    ${DEMO3D_WINDOW_SHARED})
  target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_WINDOW SDL_MAIN_HANDLED)
  target_link_libraries(demo3d_core PUBLIC SDL2::SDL2-static)
  set(DEMO3D_HAVE_WINDOW ON)
  demo3d_backend(window RANK 10 ROW windowBackend)
elseif(DEMO3D_WINDOW AND NOT EMSCRIPTEN)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  if(SDL2_FOUND)
    target_sources(demo3d_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cpp
      ${CMAKE_CURRENT_LIST_DIR}/xlib.cpp
      ${CMAKE_CURRENT_LIST_DIR}/xsink.cpp
      ${CMAKE_CURRENT_LIST_DIR}/watchdog.cpp
      ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
      ${DEMO3D_WINDOW_SHARED})
    target_compile_definitions(demo3d_core PUBLIC DEMO3D_HAVE_WINDOW)
    target_link_libraries(demo3d_core PUBLIC PkgConfig::SDL2)
    # On Wayland the window is drawn without SDL where these are there.
    pkg_check_modules(WAYLAND IMPORTED_TARGET wayland-client xkbcommon libdecor-0)
    if(WAYLAND_FOUND)
      target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/platform_wayland.cpp)
      target_compile_definitions(demo3d_core PRIVATE DEMO3D_HAVE_WAYLAND)
      target_link_libraries(demo3d_core PRIVATE PkgConfig::WAYLAND)
    else()
      message(WARNING "wayland-client, xkbcommon or libdecor-0 not found (scripts/setup.sh): SDL draws on Wayland")
    endif()
    set(DEMO3D_HAVE_WINDOW ON)
    demo3d_backend(window RANK 10 ROW windowBackend)
  else()
    message(WARNING "SDL2 not found (scripts/setup.sh): building without the window backend")
  endif()
endif()
if(NOT DEMO3D_HAVE_WINDOW)
  demo3d_backend(window OPTIONS windowOptions)
endif()
