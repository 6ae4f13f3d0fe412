# Recording a run as an animated GIF, with giflib.
find_package(GIF REQUIRED)
target_sources(demo3d_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/delays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recordfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorder.cpp)
target_link_libraries(demo3d_core PUBLIC GIF::GIF)
# The per-pixel loops of the encoder want vectorising, which -O2 mostly does not.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/encoder.cpp ${CMAKE_CURRENT_LIST_DIR}/lzw.cpp
  PROPERTIES COMPILE_OPTIONS -O3)
