# Capturing frames as PNG files, with libpng.
find_package(PNG REQUIRED)
target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/capture.cpp ${CMAKE_CURRENT_LIST_DIR}/png.cpp)
target_link_libraries(demo3d_core PUBLIC PNG::PNG)
