# Installing the program like any Debian tool, and packaging it with CPack.
# GNUInstallDirs gives Debian's multiarch library folder only to native builds.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$"
   AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)

install(TARGETS demo3d RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Debian keeps manual pages compressed.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo3d.1.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/demo3d.1 > ${CMAKE_CURRENT_BINARY_DIR}/demo3d.1.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/demo3d.1)
add_custom_target(demo3d_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/demo3d.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/demo3d.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

install(FILES desktop/demo3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
# The X screen-saver daemon's settings program reads a hack's description and
# knobs from here (with the /usr prefix a package has).
install(FILES desktop/demo3d.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT runtime)

# The icons are drawn by the program itself; ImageMagick cuts and scales them.
# A program built for another processor draws them under its emulator.
find_program(DEMO3D_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
set(icon_program $<TARGET_FILE:demo3d>)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The tests start it this way too.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(DEMO3D_EMULATED ${CMAKE_CURRENT_BINARY_DIR}/demo3d-emulated)
  set(icon_program ${DEMO3D_EMULATED})
  file(GENERATE OUTPUT ${icon_program} CONTENT "#!/bin/sh\nexec ${emulator} \"$<TARGET_FILE:demo3d>\" \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
elseif(CMAKE_CROSSCOMPILING)
  set(DEMO3D_CONVERT OFF)
  message(WARNING "A cross build without CMAKE_CROSSCOMPILING_EMULATOR cannot draw the icons: none are installed")
endif()
if(DEMO3D_CONVERT)
  set(icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
  add_custom_command(
    OUTPUT ${icons}/demo3d-48.png ${icons}/demo3d-128.png ${icons}/demo3d-256.png
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/make-icons.sh ${icon_program} ${icons}
    DEPENDS demo3d ${CMAKE_CURRENT_SOURCE_DIR}/desktop/make-icons.sh)
  add_custom_target(demo3d_icons ALL DEPENDS ${icons}/demo3d-48.png)
  foreach(size 48 128 256)
    install(FILES ${icons}/demo3d-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME demo3d.png COMPONENT runtime)
  endforeach()
else()
  message(WARNING "ImageMagick's convert not found (scripts/setup.sh): no icons are installed")
endif()

# What a Debian package needs beside the program: its copyright and changelog.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/demo3d)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/desktop/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/changelog)
add_custom_target(demo3d_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
foreach(component runtime dev)
  set(doc ${docdir})
  if(component STREQUAL dev)
    set(doc ${docdir}-dev)
  endif()
  install(FILES desktop/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${doc} COMPONENT ${component})
endforeach()

# The routines, for other programs: find_package(demo3d) and demo3d::routines, or pkg-config.
include(CMakePackageConfigHelpers)
set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/demo3d)
install(TARGETS demo3d_routines EXPORT demo3dTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY scene geometry render stars DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/demo3d COMPONENT dev
        FILES_MATCHING PATTERN "*.h")
install(FILES include/demo3d/routines.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/demo3d COMPONENT dev)
install(EXPORT demo3dTargets NAMESPACE demo3d:: DESTINATION ${cmakedir} COMPONENT dev)
configure_package_config_file(cmake/demo3dConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/demo3dConfig.cmake
                              INSTALL_DESTINATION ${cmakedir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/demo3dConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/demo3dConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/demo3dConfigVersion.cmake
        DESTINATION ${cmakedir} COMPONENT dev)
configure_file(cmake/demo3d.pc.in ${CMAKE_CURRENT_BINARY_DIR}/demo3d.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/demo3d.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME demo3d)
set(CPACK_PACKAGE_VENDOR "demo3d")
set(CPACK_PACKAGE_CONTACT "demo3d maintainers <demo3d@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-dimensional wireframe objects in flight, with a star field")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "A framed title page; nineteen coordinate crosses and cubes flying at the
viewer in true perspective, each spinning about two axes, over a star field
streaming out of the centre; a framed closing page. Shown in a window, in a
terminal, or headless for captures and recordings.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  # The target's, not this machine's.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(CPACK_STRIP_FILES ON)
# Two packages: demo3d (the program) and demo3d-dev (the routines to build with).
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME demo3d)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME demo3d-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libstdc++-12-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION "the routines of demo3d, to build with
The records, object builders, translations, rotations, perspective projection,
star field and random numbers of demo3d as a static C++ library, with its
headers, a CMake package (demo3d::routines) and a pkg-config file.")
include(CPack)
