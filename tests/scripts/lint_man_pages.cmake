# Lints every manual page in PAGES_DIR with mandoc -T lint (MANDOC) and, when
# MAN is given, with man --warnings as well. Any message fails the test.
#
#   cmake -DMANDOC=/usr/bin/mandoc [-DMAN=/usr/bin/man] -DPAGES_DIR=dir -P lint_man_pages.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed (Debian package: mandoc)")
endif()

file(GLOB pages ${PAGES_DIR}/*.1)
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${PAGES_DIR}")
endif()
set(failed FALSE)
foreach(page ${pages})
  execute_process(COMMAND ${MANDOC} -T lint -W all ${page}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR out OR err)
    message(SEND_ERROR "mandoc -T lint ${page} (status ${status}):\n${out}${err}")
    set(failed TRUE)
  endif()
  if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 MANPAGER=cat
      ${MAN} --warnings=all -l ${page}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR err)
      message(SEND_ERROR "man --warnings=all -l ${page} (status ${status}):\n${err}")
      set(failed TRUE)
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "manual pages with lint messages")
endif()
list(LENGTH pages count)
message(STATUS "${count} manual pages lint clean")
