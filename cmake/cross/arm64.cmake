# Cross build for Debian's arm64 with its cross compiler (crossbuild-essential-arm64).
set(triple aarch64-linux-gnu)
set(qemu aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
