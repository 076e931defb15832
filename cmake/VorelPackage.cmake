# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: configure with -DCMAKE_INSTALL_PREFIX=/usr (and the
# flags of dpkg-buildflags), build, then `cpack -G DEB` in the build folder.
# The package holds what `cmake --install` installs, the programs stripped,
# the man pages and the changelog compressed as Debian wants them
# (cmake/VorelDebFinish.cmake).

# The changelog of a package built from these sources, dated by the release.
execute_process(COMMAND date -u -R -d "${VOREL_RELEASE_DATE} 00:00:00"
                OUTPUT_VARIABLE VOREL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0)
  message(FATAL_ERROR "date cannot read the release date ${VOREL_RELEASE_DATE}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VOREL_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "Vorel developers <${VOREL_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 tag editor and batch renamer")
# Lines of at most 80 characters; cpack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vorel edits the ID3v1 and ID3v2 tags of MP3 files, one file at a time or"
  "many at once, renames files by a mask built from their tags, fills tags"
  "from file and folder names, and renames files from a list of names."
  "Letter-case changes and Cyrillic/Latin transliteration apply to the texts."
  "."
  "The package holds the window program vorel and the command-line program"
  "vorel-cli over the same core. Tags are rewritten through a temporary file"
  "that replaces the original only when it is complete; a rename never"
  "replaces an existing file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VOREL_WEB}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The file-manager commands of the Settings page are refreshed with it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS desktop-file-utils)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/VorelDebFinish.cmake)
set(VOREL_PACKAGE_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/VorelCPackOptions.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/package/VorelCPackOptions.cmake
     "set(VOREL_PACKAGE_CHANGELOG \"${VOREL_PACKAGE_CHANGELOG}\")\n"
     "set(VOREL_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")\n"
     "set(VOREL_MANDIR \"${CMAKE_INSTALL_MANDIR}\")\n"
     "set(VOREL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")\n"
     "set(VOREL_STRIP \"${CMAKE_STRIP}\")\n")
include(CPack)
