# ostrel_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [SANITIZE thread|address|undefined ...]
#                 [FIXTURES ...] [RESOURCE_LOCK ...])
#
# FIXTURES names ctest fixtures the program needs (servers a setup test
# starts), RESOURCE_LOCK the resources its runs must not share with another
# test's (servers a case stops for a while), in every build, sanitizer
# builds and their tests of one case each included.
#
# One GoogleTest program per call, registered as one ctest test. Its tests
# run from the source tree's folder of the same name, so fixtures are found
# relative to it. In a sanitizer build only the programs that ask for that
# sanitizer (each of them, for a list such as address,undefined) are built;
# asking for address also asks for undefined.
include(GoogleTest)

# A test program's own sources compile at OSTREL_TEST_OPTIMIZATION, -O0
# unless a build says otherwise: the libraries they call are optimised, and
# optimising the test bodies cost more compile time than their runs save
# (under a sanitizer, whose instrumentation the optimiser works through,
# several times more). They reuse one precompiled header of GoogleTest and
# the Qt core (the window tests one with the widgets too), whose parsing
# was half of what was left.
set(OSTREL_TEST_OPTIMIZATION -O0 CACHE STRING "How the test programs' own sources are optimised")
# ostrel_shared_test_pch(NAME LIBS ... HEADERS ...): the precompiled header
# NAME, made once, of HEADERS with the definitions that LIBS give.
function(ostrel_shared_test_pch name)
  if(TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(P "" "" "LIBS;HEADERS" ${ARGN})
  find_package(GTest REQUIRED)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${OSTREL_TEST_OPTIMIZATION})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

set(OSTREL_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QtCore/QString> <QtCore/QVariant> <vector> <string>)

# QtTest without the definitions its own target adds: those name each
# test's folders (for QFINDTESTDATA, which no test uses), so that no two
# folders' sources compiled alike and no precompiled header served two.
# A test names Qt6::Test among its LIBS and gets this.
add_library(ostrel_qt_test INTERFACE)
target_link_libraries(ostrel_qt_test INTERFACE $<LINK_ONLY:Qt6::Test>)
target_include_directories(ostrel_qt_test SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(ostrel_qt_test INTERFACE QT_TESTLIB_LIB)

# The window tests' own header, with the widgets and QtTest on top: their
# sources parse the window's headers, whose Qt half this holds.
set(OSTREL_GUI_TEST_PCH_HEADERS ${OSTREL_TEST_PCH_HEADERS}
  <QtWidgets/QAbstractButton> <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QComboBox>
  <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMenu>
  <QtWidgets/QPushButton> <QtWidgets/QTableView> <QtWidgets/QTreeView> <QtWidgets/QWidget>
  <QtTest/QTest>)

# Qt's moc runs only for test sources that declare Qt objects: most declare
# none, and every program compiling an empty generated file (against the
# precompiled header) added more than a minute to a build.
function(ostrel_test_automoc target)
  set(needs_moc OFF)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    file(STRINGS ${path} declarations REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*\\.moc\"")
    if(declarations)
      set(needs_moc ON)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${needs_moc})
endfunction()

# In a unity build (see the top CMakeLists.txt) a test program's sources
# compile in batches too; a test whose file-local names clash with another
# file's sets SKIP_UNITY_BUILD_INCLUSION beside its program.
function(ostrel_test_unity target)
  if(OSTREL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# How a test program's or test library's own sources compile: at
# OSTREL_TEST_OPTIMIZATION,
# with moc only where needed, in batches in a unity build, and with the
# shared precompiled header. The header is built with the core library's
# definitions, so only targets that use the core can take it.
function(ostrel_test_compile target sources libs)
  target_compile_options(${target} PRIVATE ${OSTREL_TEST_OPTIMIZATION})
  ostrel_test_automoc(${target} ${sources})
  ostrel_test_unity(${target})
  if(libs MATCHES "ostrel_qt_test" AND libs MATCHES "ostrel_gui")
    ostrel_shared_test_pch(ostrel_gui_test_pch LIBS ostrel_gui ostrel_qt_test HEADERS ${OSTREL_GUI_TEST_PCH_HEADERS})
    target_precompile_headers(${target} REUSE_FROM ostrel_gui_test_pch)
  elseif(libs MATCHES "ostrel_(core|draw|gui)")
    ostrel_shared_test_pch(ostrel_test_pch LIBS ostrel_core HEADERS ${OSTREL_TEST_PCH_HEADERS})
    target_precompile_headers(${target} REUSE_FROM ostrel_test_pch)
  endif()
endfunction()

# ostrel_add_test_support(NAME SOURCES ... LIBS ...)
#
# Sources that several test programs share, compiled once as an object
# library; a program takes them by naming it among its LIBS. They see their
# own folder as OSTREL_TEST_SOURCE_DIR and OSTREL_TEST_BINARY_DIR. Only the
# builds with a program that takes them compile them.
function(ostrel_add_test_support name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM T_LIBS REPLACE "^Qt6::Test$" ostrel_qt_test)
  find_package(GTest REQUIRED)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${T_SOURCES})
  ostrel_test_compile(${name} "${T_SOURCES}" "${T_LIBS}")
  target_link_libraries(${name} PUBLIC ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    OSTREL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    OSTREL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# ostrel_case_properties(PROGRAM [LABELS ...] [FIXTURES_REQUIRED ...]
#                        [RESOURCE_LOCK ...])
#
# Sets these ctest properties on each case test that the discovery of
# PROGRAM's cases registers. The discovery's own PROPERTIES pass through
# unquoted expansions that split every list: "LABELS database ui" would
# take the second label and everything after it for other properties, and
# the cases would lose their fixtures and locks. A script that ctest runs
# after the discovery's sets them on the cases it found.
function(ostrel_case_properties program)
  set(names LABELS FIXTURES_REQUIRED RESOURCE_LOCK)
  cmake_parse_arguments(P "" "" "${names}" ${ARGN})
  set(script "if(${program}_TESTS)\n")
  foreach(property IN LISTS names)
    if(P_${property})
      string(APPEND script
        "  set_tests_properties(\${${program}_TESTS} PROPERTIES ${property} [==[${P_${property}}]==])\n")
    endif()
  endforeach()
  string(APPEND script "endif()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_case_properties.cmake)
  file(WRITE ${file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

function(ostrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;SANITIZE;FIXTURES;RESOURCE_LOCK" ${ARGN})
  list(TRANSFORM T_LIBS REPLACE "^Qt6::Test$" ostrel_qt_test)
  # UndefinedBehaviorSanitizer rides along with AddressSanitizer: a program
  # that runs under one runs under both.
  if("address" IN_LIST T_SANITIZE)
    list(APPEND T_SANITIZE undefined)
  endif()
  string(REPLACE "," ";" sanitizers "${OSTREL_SANITIZER}")
  foreach(sanitizer IN LISTS sanitizers)
    if(NOT sanitizer IN_LIST T_SANITIZE)
      return()
    endif()
  endforeach()
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  ostrel_test_compile(${name} "${T_SOURCES}" "${T_LIBS}")
  if("address" IN_LIST sanitizers)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.cpp)
  elseif(OSTREL_SANITIZER STREQUAL "thread")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/tsan_suppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OSTREL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    OSTREL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # One ctest test per program: a process per case (and one more to list
  # the cases) cost more than the cases themselves. A failure still names
  # its case in GoogleTest's output ("[  FAILED  ] Suite.Case"), which
  # ctest --output-on-failure shows.
  #
  # Under ThreadSanitizer each case still runs in a process of its own:
  # oneTBB is not instrumented, and once the process has forked (the cases
  # that reopen a document in a new process) the sanitizer loses the
  # hand-offs that ds_dispatch_apply annotates and reports races between a
  # later loop's caller and its workers on the reused stack. Without the
  # forking cases, a whole program runs clean in one process.
  if(OSTREL_SANITIZER STREQUAL "thread")
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      # Listing the cases starts Qt under the sanitizer; on a loaded
      # two-core machine that alone can outlast the 5 s default.
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    ostrel_case_properties(${name}
      LABELS ${T_LABELS} FIXTURES_REQUIRED ${T_FIXTURES} RESOURCE_LOCK ${T_RESOURCE_LOCK})
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  foreach(property LABELS FIXTURES RESOURCE_LOCK)
    if(T_${property})
      string(REPLACE FIXTURES FIXTURES_REQUIRED ctest_property ${property})
      set_tests_properties(${name} PROPERTIES ${ctest_property} "${T_${property}}")
    endif()
  endforeach()
endfunction()

# ostrel_suppress_libgsf_leaks(TEST)
#
# In an address-sanitizer build, runs the ctest test with libgsf's own
# leaks suppressed (cmake/lsan_libgsf.supp) and with the slow unwinder on
# every allocation, which alone sees the frames inside libgsf; every other
# program reports any leak that passes through libgsf.
function(ostrel_suppress_libgsf_leaks test)
  if(OSTREL_SANITIZER MATCHES address AND TEST ${test})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan_libgsf.supp")
  endif()
endfunction()

# ostrel_oracle_cases(PROGRAM [FILTER])
#
# The cases of a test program that compare with an oracle run at test time
# (R, say; see tests/support/ds_oracles.h) are reported as skipped when they
# skip, never as passed. FILTER (a GoogleTest filter) names them: they
# become a ctest test of their own, PROGRAM_oracles, and the program's test
# runs the other cases. Without FILTER every case of the program is one.
# Under ThreadSanitizer each case already is a ctest test of its own.
function(ostrel_oracle_cases program)
  if(NOT TARGET ${program} OR OSTREL_SANITIZER STREQUAL "thread")
    return()
  endif()
  if(ARGC LESS 2)
    set_tests_properties(${program} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    return()
  endif()
  set(filter ${ARGV1})
  add_test(NAME ${program}_oracles COMMAND ${program} --gtest_filter=${filter})
  get_test_property(${program} LABELS labels)
  set_tests_properties(${program}_oracles PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(labels)
    set_tests_properties(${program}_oracles PROPERTIES LABELS "${labels}")
  endif()
  set_property(TEST ${program} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${filter}")
endfunction()
