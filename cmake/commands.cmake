# The commands a user installs: each is an executable target with a man page
# man/<target>.1 of the same name. talviren_command(TARGET) installs the
# executable in bin/ and the page, compressed, in share/man/man1, and lists the
# command in TALVIREN_COMMANDS for the tests of the installed files.
include(GNUInstallDirs)
set(TALVIREN_COMMANDS "" CACHE INTERNAL "Commands installed with their man pages")

function(talviren_command target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${CMAKE_SOURCE_DIR}/man/${target}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "The command ${target} has no man page man/${target}.1")
  endif()
  if(NOT WIN32)
    # -n: no name or time in the archive, so the same page gives the same bytes.
    set(compressed ${CMAKE_BINARY_DIR}/man/${target}.1.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND gzip -9 -n -c ${page} > ${compressed}
      DEPENDS ${page} VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  set(TALVIREN_COMMANDS ${TALVIREN_COMMANDS} ${target} CACHE INTERNAL "")
endfunction()
