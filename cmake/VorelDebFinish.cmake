# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it installed the files into its staging folder. Debian
# wants the programs stripped of their debug information and of the .comment
# and .note sections, and man pages and the changelog compressed with
# gzip -9n (no name, no time, so the package is reproducible).
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "no staged installation at ${root}")
endif()

file(GLOB programs "${root}/${VOREL_BINDIR}/*")
foreach(program ${programs})
  execute_process(COMMAND "${VOREL_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

file(GLOB man_pages "${root}/${VOREL_MANDIR}/man*/*")
foreach(page ${man_pages})
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${page}")
    endif()
  endif()
endforeach()

file(MAKE_DIRECTORY "${root}/${VOREL_DOCDIR}")
file(COPY_FILE "${VOREL_PACKAGE_CHANGELOG}" "${root}/${VOREL_DOCDIR}/changelog")
execute_process(COMMAND gzip -9nf "${root}/${VOREL_DOCDIR}/changelog" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on the changelog")
endif()
