# The Debian package: the installed commands, their man pages and the README,
# with the run-time dependencies that dpkg-shlibdeps finds for the executables.
# Built by ./package.sh (cpack -G DEB in a release build).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talviren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TALVIREN developers <talviren@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs menu, font and xref names in old DWG drawings")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "TALVIREN rewrites DWG drawings of versions AC1002 to AC1009 and changes the\ndefault menu name, the font file of every text style and the path of every\nxref, keeping the old drawing as a backup.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
