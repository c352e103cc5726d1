# Helpers shared by every room.
#
# Headers are included by their path from the repository root
# ("platform/profile/IniFile.h"), so a room's library exports the root as its
# include directory.

set(TRACTVIEW_TESTDATA "${CMAKE_SOURCE_DIR}/../shared/testdata" CACHE PATH
    "Real drawings and GIS data used by tests when present")

# tractview_library(NAME <target> [SHARED] SOURCES ... [LIBS ...])
function(tractview_library)
  cmake_parse_arguments(ARG "SHARED" "NAME" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  if(ARG_SHARED)
    tractview_install_library(${ARG_NAME})
  endif()
endfunction()

# tractview_test(NAME <target> ROOM <label> SOURCES ... [LIBS ...] [PREFIX <text>])
# One test executable per room; each GoogleTest case becomes a CTest test
# labelled with the room. PREFIX goes before the names of the CTest tests; programs
# built twice from the same test sources need it to keep every name unique.
function(tractview_test)
  if(NOT TRACTVIEW_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;ROOM;PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_LIST ${ARG_NAME}_TESTS
    TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES LABELS ${ARG_ROOM})
  # The environment goes through a script of our own: a list passed to
  # gtest_discover_tests' PROPERTIES is split, so only its first entry would arrive.
  set(environment
    "QT_QPA_PLATFORM=offscreen"
    "TRACTVIEW_TESTDATA=${TRACTVIEW_TESTDATA}"
    "TRACTVIEW_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "TRACTVIEW_BINARY_DIR=${CMAKE_BINARY_DIR}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_environment.cmake)
  file(WRITE ${script}
    "if(${ARG_NAME}_TESTS)\n"
    "  set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# tractview_benchmark(NAME <target> SOURCES ... [LIBS ...])
# Google Benchmark programs land in <build>/bench-bin, where scripts/bench runs them.
function(tractview_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()
