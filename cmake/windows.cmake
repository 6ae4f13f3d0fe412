# The Windows build: demo3d.exe, and demo3d.scr, the same program started as
# Windows starts a screensaver. Both are linked statically (the C++ runtime
# and the thread library too), so they run from wherever they are unpacked.
enable_language(RC)
target_link_options(demo3d PRIVATE -static)

add_executable(demo3d_scr WIN32
  app/screensaver_windows.cpp
  app/saverline_windows.cpp
  app/screensaver_windows.rc
  app/main_windows.cpp)
target_link_libraries(demo3d_scr PRIVATE demo3d_core comctl32)
target_link_options(demo3d_scr PRIVATE -static)
set_target_properties(demo3d_scr PROPERTIES OUTPUT_NAME demo3d SUFFIX .scr)

add_subdirectory(tests/app/windows)
