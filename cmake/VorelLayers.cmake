# SPDX-License-Identifier: GPL-3.0-or-later
# The layers, enforced by the build: each library publishes only its own
# folder as an include root, so that a file sees the headers of its own
# folder and of the libraries its folder links, and an include that goes up
# or sideways in the layering fails to compile.
#
# vorel_publish_headers(target folder): <build>/include/<target>/<folder> is
# a link to the source folder, and <build>/include/<target> is the target's
# public include root.
function(vorel_publish_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
