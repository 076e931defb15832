# SPDX-License-Identifier: GPL-3.0-or-later
# vorel_add_test(NAME source... LIBS lib...): one GoogleTest program. Each of
# its test cases becomes a ctest entry of its own ("NAME.Suite.Case"), so
# ctest -j runs the cases of one long program side by side.
include(GoogleTest)

# Listing the cases runs the program; under the sanitizers that takes longer
# than the default five seconds.
set(VOREL_TEST_DISCOVERY_TIMEOUT 60)

# The journal of in-place writes goes to a folder of the build, never to
# the real ~/.local/state/vorel of whoever runs the tests.
set(VOREL_TEST_STATE_HOME ${PROJECT_BINARY_DIR}/test-state)

function(vorel_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorel-test-support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The cases are listed when ctest starts, not at build time, so a build
  # never runs a test program.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    EXTRA_ARGS --gtest_brief=1
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${VOREL_TEST_DISCOVERY_TIMEOUT}
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS "${name}")
  # The environment of each case, set once the cases are listed (the
  # properties above cannot carry a list such as two variables).
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${script} "\
foreach(t \${${name}_TESTS})
  set_tests_properties(\${t} PROPERTIES ENVIRONMENT
                       \"QT_QPA_PLATFORM=offscreen;XDG_STATE_HOME=${VOREL_TEST_STATE_HOME}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# vorel_add_qt_test(NAME source... LIBS lib...): one Qt Test program; each of
# its test functions becomes a ctest entry ("NAME.function"). The functions
# are asked of the program itself (-functions) when ctest starts, so a new
# one is run without being listed anywhere.
function(vorel_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_functions.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "\
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND \"$<TARGET_FILE:${name}>\" -functions
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
string(REGEX MATCHALL \"[A-Za-z0-9_]+\\\\(\\\\)\" functions \"\${out}\")
if(NOT rc EQUAL 0 OR NOT functions)
  # The listing failed: one entry that runs it again and shows why.
  add_test(${name}.functions \"$<TARGET_FILE:${name}>\" -functions)
  set(functions \"\")
endif()
foreach(f \${functions})
  string(REPLACE \"()\" \"\" f \"\${f}\")
  add_test(${name}.\${f} \"$<TARGET_FILE:${name}>\" \${f})
  set_tests_properties(${name}.\${f} PROPERTIES
                      ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;XDG_STATE_HOME=${VOREL_TEST_STATE_HOME}\"
                      LABELS ${name})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
