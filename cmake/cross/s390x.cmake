# Cross build for Debian's s390x with its cross compiler (crossbuild-essential-s390x).
set(triple s390x-linux-gnu)
set(qemu s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
