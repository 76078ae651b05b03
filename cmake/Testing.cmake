# vantorell_test(<name> SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable in build/tests (not in the program folder). Tests
# find the built programs through VANTORELL_BIN.
#
# Labels: the given ones plus VANTORELL_TEST_LABELS, which a test folder
# sets for all of its tests (and its sub-folders'). The label "sanitize"
# marks tests that feed outside input (photos, settings, list, workflow
# and template files) to the code or run whole programs: the sanitizer
# tree runs those alone should the whole suite outgrow CI's time
# (make check-sanitize SANITIZE_TESTS="-L sanitize").
function(vantorell_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(labels ${VANTORELL_TEST_LABELS} ${T_LABELS})
  list(REMOVE_DUPLICATES labels)
  set(label_property)
  if(labels)
    set(label_property LABELS "${labels}")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} suite_programs)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VANTORELL_BIN=${PROGRAM_FOLDER};VANTORELL_SOURCE=${CMAKE_SOURCE_DIR}" ${label_property})
endfunction()
