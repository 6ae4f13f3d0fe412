# Cross build for Debian's i386 with its cross compiler (crossbuild-essential-i386).
set(triple i686-linux-gnu)
set(qemu i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
