# Cross build for Debian's armhf with its cross compiler (crossbuild-essential-armhf).
set(triple arm-linux-gnueabihf)
set(qemu arm)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
