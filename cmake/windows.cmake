# The Windows build: demo3d.exe, and demo3d.scr, the same program started as
# Windows starts a screensaver. Both are linked statically (the C++ runtime
# and the thread library too), so they run from wherever they are unpacked.
enable_language(RC)
# The link maps say which objects went in, and so which notices go with them.
target_link_options(demo3d PRIVATE -static -Wl,-Map=${CMAKE_BINARY_DIR}/demo3d.exe.map)

add_executable(demo3d_scr WIN32
  app/screensaver_windows.cpp
  app/saverline_windows.cpp
  app/screensaver_windows.rc
  app/demo3dmain_windows.cpp)
target_link_libraries(demo3d_scr PRIVATE demo3d_core comctl32)
target_link_options(demo3d_scr PRIVATE -static -Wl,-Map=${CMAKE_BINARY_DIR}/demo3d.scr.map)
set_target_properties(demo3d_scr PROPERTIES OUTPUT_NAME demo3d SUFFIX .scr)

add_subdirectory(tests/windows)
