# What every cross build with Debian's cross compilers shares; each target's
# file beside it sets `triple`, `qemu` and CMAKE_SYSTEM_PROCESSOR first.
# Libraries come through multiarch (/usr/lib/<triple>), or from a sysroot given
# as DEMO3D_SYSROOT where the target's packages do not co-install. Tests run
# under qemu-user, with no need for binfmt.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
# CMake reads the multiarch folder (i386-linux-gnu for i686-linux-gnu) off the compiler.
set(DEMO3D_SYSROOT "$ENV{DEMO3D_SYSROOT}" CACHE PATH "The target's libraries unpacked under here, if not through multiarch")
if(DEMO3D_SYSROOT)
  # The cross compiler keeps its own libc; only the libraries come from here.
  list(APPEND CMAKE_FIND_ROOT_PATH ${DEMO3D_SYSROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${DEMO3D_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      ${DEMO3D_SYSROOT}/usr/lib/${triple}/pkgconfig:${DEMO3D_SYSROOT}/usr/share/pkgconfig)
  set(PKG_CONFIG_EXECUTABLE pkg-config)
  # Libraries that the ones linked need are found beside them.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${DEMO3D_SYSROOT}/usr/lib/${triple}:${DEMO3D_SYSROOT}/lib/${triple}")
  set(loader ${DEMO3D_SYSROOT})
else()
  set(PKG_CONFIG_EXECUTABLE ${triple}-pkg-config)
  # Multiarch puts the target's loader in /lib and its libraries in /usr/lib/<triple>.
  set(loader /)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu}-static -L ${loader})
