# vantorell_test_program(<name> SOURCES ... LIBS ... [MAIN <source>]
#                        [LABEL <label>] [DEPENDS <target>...]
#                        [SERIAL] [TIMEOUT <seconds>])
# One GoogleTest program for a whole area, in build/tests (not in the
# program folder). Few, large programs: each one is linked and then run once
# at build time to list its tests, and every test still runs in a process
# of its own under ctest, so the grouping changes no test's surroundings.
# Tests find the built programs through VANTORELL_BIN.
#
# MAIN replaces GoogleTest's own main (the window tests make their
# application object there). LABEL marks every test of the program; the
# label "sanitize" marks tests that feed outside input (photos, settings,
# list, workflow and template files) to the code or run whole programs: the
# sanitizer tree runs those alone should the whole suite outgrow CI's time
# (make check-sanitize SANITIZE_TESTS="-L sanitize"). SERIAL and TIMEOUT
# pass on to ctest.
#
# Test programs are not part of the default build (the demo builds the
# programs alone); the target vantorell_tests builds them all.
add_custom_target(vantorell_tests)

# A program the tests need but that is itself no test (a stand-in, a child
# that a test starts): built with the tests, never discovered.
function(vantorell_test_helper name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(vantorell_tests ${name})
endfunction()

function(vantorell_test_program name)
  cmake_parse_arguments(T "SERIAL" "MAIN;LABEL;TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES} ${T_MAIN})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  if(NOT T_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # The tests' own code is glue around the code under test: compiled
  # without optimisation it builds in a quarter of the time (a fifth under
  # the sanitizers) and the tests run no slower, while the libraries and
  # programs under test keep the build's own flags.
  target_compile_options(${name} PRIVATE -O0)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} suite_programs ${T_DEPENDS})
  add_dependencies(vantorell_tests ${name})

  # Each property takes one value here: the discovered tests' properties
  # are written out element by element, so a list would split into pairs.
  set(properties ENVIRONMENT "VANTORELL_BIN=${PROGRAM_FOLDER}")
  if(T_LABEL)
    list(APPEND properties LABELS ${T_LABEL})
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

# The sources of the tests of one folder: every *_test.cpp there.
function(vantorell_test_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  set(${out} ${${out}} ${sources} PARENT_SCOPE)
endfunction()
