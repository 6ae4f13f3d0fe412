# The host with no screen, in every build: captures, recordings, tests.
target_sources(demo3d_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headless.cpp)
demo3d_backend(headless RANK 90 ROW headlessBackend)
