# The Debian package: cpack -G DEB in a build tree (the release preset is the
# one meant for it) makes z80link_VERSION_ARCH.deb from the install rules.

set(CPACK_PACKAGE_NAME z80link)
set(CPACK_PACKAGE_VENDOR "The z80link developers")
set(CPACK_PACKAGE_CONTACT "z80link developers <z80link-devel@example.org>"
  CACHE STRING "Maintainer of the package: name and mail address")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "linker, hex converter and tools for 8080/Z80 programs")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A cross tool chain for programs of the 8-bit 8080 and Z80 processors that\n"
  "runs on the development host. linker combines relocatable object modules and\n"
  "libraries into CP/M-style com programs, overlays or bare ROM images;\n"
  "romcv converts an image into Intel hex records. The assembler zlas, the\n"
  "librarian zlar, the inspector zldump and zlrun, which runs CP/M programs\n"
  "on the host, complete the tool chain.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Statically linked programs need nothing; otherwise the shared libraries
# the programs use name the dependencies (dpkg-shlibdeps, from dpkg-dev).
find_program(Z80LINK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT Z80LINK_PROGRAM_LINK_OPTIONS STREQUAL "-static")
  if(Z80LINK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
endif()

include(CPack)
