# How the programs of the project are linked.
#
# A run of any of these programs is short: converting a 60 KB image or
# linking a thousand modules takes a few milliseconds, and a dynamically
# linked program spends much of that loading and relocating shared libraries
# before main(). So the programs link statically where the toolchain can:
# GCC on Linux with a static C library. Sanitizer builds cannot link
# statically and keep the dynamic runtime.

include(CheckCXXSourceCompiles)

set(z80link_static_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(z80link_static_default ON)
endif()
option(Z80LINK_STATIC "Link the programs statically (GCC on Linux)" ${z80link_static_default})
option(Z80LINK_STATIC_RUNTIME "Without a static link: still link the C++ runtime into the programs" ON)

set(Z80LINK_PROGRAM_LINK_OPTIONS "")
string(CONCAT z80link_all_flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} "
  "${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
if(Z80LINK_STATIC AND NOT z80link_all_flags MATCHES "-fsanitize")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("#include <cstdio>\nint main() { std::puts(\"\"); }" Z80LINK_HAVE_STATIC_LINK)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(Z80LINK_HAVE_STATIC_LINK)
    set(Z80LINK_PROGRAM_LINK_OPTIONS -static)
  endif()
endif()
if(NOT Z80LINK_PROGRAM_LINK_OPTIONS AND Z80LINK_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(Z80LINK_PROGRAM_LINK_OPTIONS -static-libstdc++ -static-libgcc)
endif()

# Applies the link options to every executable defined in the given
# directories (relative to the source tree, or absolute). Call it after the
# directories have been added. Test, benchmark and fuzz directories are not
# named, so their programs keep the ordinary link.
function(z80link_link_programs_statically)
  if(NOT Z80LINK_PROGRAM_LINK_OPTIONS)
    return()
  endif()
  foreach(dir ${ARGN})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${dir} OR NOT EXISTS ${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS ${Z80LINK_PROGRAM_LINK_OPTIONS})
      endif()
    endforeach()
  endforeach()
endfunction()
