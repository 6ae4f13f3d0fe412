# The Windows build: demo3d.exe, and demo3d.scr, the same program started as
# Windows starts a screensaver. Both are linked statically (the C++ runtime
# and the thread library too), so they run from wherever they are unpacked.
enable_language(RC)

# Both programs carry the icon (scripts/build-windows.sh makes it from a frame
# of the demo, with desktop/make-icons.sh), a version resource and the manifest.
set(DEMO3D_ICON "" CACHE FILEPATH "the programs' icon, a .ico file")
if(NOT DEMO3D_ICON)
  message(WARNING "no DEMO3D_ICON given: the programs have no icon (scripts/build-windows.sh makes one)")
endif()
set(DEMO3D_VERSION_QUAD ${PROJECT_VERSION}.0)
set(DEMO3D_MANIFEST ${CMAKE_BINARY_DIR}/demo3d.manifest)
configure_file(app/demo3d_windows.manifest ${DEMO3D_MANIFEST} @ONLY)
configure_file(app/demo3d_resources_windows.h.in ${CMAKE_BINARY_DIR}/demo3d_resources.h @ONLY)
set_source_files_properties(app/demo3d_windows.rc app/screensaver_windows.rc PROPERTIES
  OBJECT_DEPENDS "${DEMO3D_MANIFEST};${DEMO3D_ICON};${CMAKE_CURRENT_SOURCE_DIR}/app/demo3d_windows.rc")
target_sources(demo3d PRIVATE app/demo3d_windows.rc)
target_include_directories(demo3d PRIVATE ${CMAKE_BINARY_DIR})
# The link maps say which objects went in, and so which notices go with them.
# No time in the file's header: two builds of one commit are the same bytes.
target_link_options(demo3d PRIVATE -static -Wl,--no-insert-timestamp -Wl,-Map=${CMAKE_BINARY_DIR}/demo3d.exe.map)

add_executable(demo3d_scr WIN32
  app/screensaver_windows.cpp
  app/saverline_windows.cpp
  app/screensaver_windows.rc
  app/main_windows.cpp)
target_link_libraries(demo3d_scr PRIVATE demo3d_core comctl32)
target_include_directories(demo3d_scr PRIVATE ${CMAKE_BINARY_DIR})
target_link_options(demo3d_scr PRIVATE -static -Wl,--no-insert-timestamp -Wl,-Map=${CMAKE_BINARY_DIR}/demo3d.scr.map)
set_target_properties(demo3d_scr PROPERTIES OUTPUT_NAME demo3d SUFFIX .scr)

add_subdirectory(tests/app/windows)
