# vantorell_test(<name> SOURCES ... LIBS ...)
# A GoogleTest executable in build/tests (not in the program folder). Tests
# find the built programs through VANTORELL_BIN.
#
# A test folder may set VANTORELL_TEST_LABEL for all of its tests (and its
# sub-folders'). The label "sanitize" marks tests that feed outside input
# (photos, settings, list, workflow and template files) to the code or run
# whole programs: the sanitizer tree runs those alone should the whole
# suite outgrow CI's time (make check-sanitize SANITIZE_TESTS="-L sanitize").
# (Each property takes one value here: the discovered tests' properties are
# written out element by element, so a list would split into pairs.)
function(vantorell_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(label_property)
  if(VANTORELL_TEST_LABEL)
    set(label_property LABELS ${VANTORELL_TEST_LABEL})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} suite_programs)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VANTORELL_BIN=${PROGRAM_FOLDER}" ${label_property})
endfunction()
