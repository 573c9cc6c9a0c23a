# lumidot_add_test(NAME SOURCES ... LIBS ...)
# One GoogleTest executable per component, registered with CTest. Tests run
# in the folder of the executables, where the font files lie.
# lumidot_test_code(TARGET): TARGET is the tests' own code. Most of what a
# build compiles is tests, and GoogleTest's macros are slow to optimise and
# to describe in full debug information, while each test runs once per
# suite: the tests' code is optimised lightly (-O1, where the configuration
# optimises) and carries line tables only (-g1), which is what the
# sanitizers' reports and backtraces need. The code under test keeps the
# configuration's options.
function(lumidot_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>
    $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()

# A test on the Qt tests' main (${qt_test_main}, which links every Qt module
# the Qt tests' precompiled headers were made with) starts from those; a
# test without Qt from the plain ones; a test that says QT (Qt, but not all
# of those modules) parses its own headers.
function(lumidot_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lumidot_test_code(${name})
  if("${ARG_SOURCES}" MATCHES "lumidot_test_qt_main")
    lumidot_use_pch(${name} lumidot_pch_test_qt)
    target_link_libraries(${name} PRIVATE lumidot_test_loopback)
  elseif(NOT ARG_QT)
    lumidot_use_pch(${name} lumidot_pch_test_plain)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)  # no Qt, nothing to moc
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()
