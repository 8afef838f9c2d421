# Installs the build tree BUILD_DIR into a scratch root (prefix /usr under
# DESTDIR) and checks what landed where:
#   - every installed program in usr/bin is stripped (READELF shows no
#     symbol table and no debugging sections), runs, and answers --version
#     with "NAME (z80link) VERSION";
#   - every program has its manual page in usr/share/man/man1, and every
#     page there is one of the project's man/*.1 (SOURCE_DIR);
#   - the README, the user's guide, the runtime's description and the
#     sumprod example they point at, LICENSE and the copyright file are in
#     usr/share/doc/z80link;
#   - linker and romcv are there; mkobj, a development tool, is not;
#   - the start-up modules, rt.lib and z80link.h are in usr/share/z80link, and
#     so are c.lib, its names and its licence COPYING.clib when the build made
#     the C library.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DREADELF=... -DVERSION=... -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT READELF)
  message(FATAL_ERROR "readelf is not installed (Debian package: binutils)")
endif()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${SCRATCH}
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

set(root ${SCRATCH}/usr)
set(failed FALSE)
macro(fail)
  message(SEND_ERROR ${ARGN})
  set(failed TRUE)
endmacro()

file(GLOB programs RELATIVE ${root}/bin ${root}/bin/*)
foreach(required linker romcv)
  if(NOT required IN_LIST programs)
    fail("${required} is not installed in bin/")
  endif()
endforeach()
if(mkobj IN_LIST programs)
  fail("mkobj, a development tool, is installed")
endif()

foreach(program ${programs})
  set(path ${root}/bin/${program})
  execute_process(COMMAND ${READELF} -S -W ${path} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${program}: readelf failed")
  elseif(sections MATCHES "\\.symtab" OR sections MATCHES "\\.debug_")
    fail("${program} is installed unstripped")
  endif()
  execute_process(COMMAND ${path} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT version STREQUAL "${program} (z80link) ${VERSION}\n")
    fail("${program} --version gave status ${status} and '${version}'")
  endif()
  if(NOT EXISTS ${root}/share/man/man1/${program}.1)
    fail("${program} has no manual page in share/man/man1")
  endif()
endforeach()

file(GLOB pages RELATIVE ${root}/share/man/man1 ${root}/share/man/man1/*)
file(GLOB sources RELATIVE ${SOURCE_DIR}/man ${SOURCE_DIR}/man/*.1)
if(NOT pages STREQUAL sources)
  fail("installed pages '${pages}' differ from man/*.1 '${sources}'")
endif()
foreach(page ${pages})
  file(READ ${root}/share/man/man1/${page} text)
  string(REGEX MATCH "(^|\n)\\.TH [^\n]*" title "${text}")
  if(NOT title MATCHES "\"z80link ${VERSION}\"")
    fail("${page}: its .TH line does not carry \"z80link ${VERSION}\"")
  endif()
endforeach()

foreach(doc README.md guide.md runtime.md examples/sumprod/main.asm LICENSE copyright)
  if(NOT EXISTS ${root}/share/doc/z80link/${doc})
    fail("${doc} is not installed in share/doc/z80link")
  endif()
endforeach()

set(data_files start.o cstart.o rt.lib include/z80link.h include/stdio.h)
if(EXISTS ${BUILD_DIR}/clib/c.lib)
  list(APPEND data_files c.lib c.names COPYING.clib)
endif()
foreach(file ${data_files})
  if(NOT EXISTS ${root}/share/z80link/${file})
    fail("${file} is not installed in share/z80link")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
if(failed)
  message(FATAL_ERROR "the installed tree is not as it should be")
endif()
