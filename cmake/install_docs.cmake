# Manual pages and the user's documentation.
#
# Every man/*.1 is installed, so each program's page is picked up as it comes.
# A page may write @PROJECT_VERSION@ where it names the version; the
# installed copy then carries the project's version, the one --version prints
# and the package carries.

file(GLOB Z80LINK_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(Z80LINK_MAN_PAGES)
foreach(page ${Z80LINK_MAN_SOURCES})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
  list(APPEND Z80LINK_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${name})
endforeach()
if(Z80LINK_MAN_PAGES)
  install(FILES ${Z80LINK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What the README and the guide point at: the runtime's description and the
# example written against it.
install(FILES ${CMAKE_SOURCE_DIR}/runtime/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME runtime.md)
install(FILES ${CMAKE_SOURCE_DIR}/examples/sumprod/main.asm ${CMAKE_SOURCE_DIR}/examples/sumprod/input.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/sumprod)
