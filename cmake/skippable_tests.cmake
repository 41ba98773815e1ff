# Tests that skip (status 77) when what they test is not there: the build of
# another preset, a browser, a tool of another package. Each runs through
# tests/scripts/run_skippable.sh, which records a skip with the reason the
# test printed; the test skip_report runs after all of them (the fixture
# locus_skips, whichever tests a run selects), lists the skips with their
# reasons and fails on one that LOCUS_EXPECTED_SKIPS does not name.
set(LOCUS_SKIP_RECORDS ${CMAKE_BINARY_DIR}/skipped_tests)

# locus_add_skippable_test(NAME COMMAND [ARGUMENT]...): add_test's NAME and
# COMMAND, with the command's program named by its path (or
# $<TARGET_FILE:target>); its other properties are set as for any test.
function(locus_add_skippable_test name)
  add_test(NAME ${name}
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/scripts/run_skippable.sh ${LOCUS_SKIP_RECORDS} ${name}
      ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 FIXTURES_REQUIRED locus_skips)
endfunction()
