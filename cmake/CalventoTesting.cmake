# GoogleTest: the system package natively, the Debian source tree when cross-building.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# calvento_add_test(<name> SOURCES ... LIBS ... [RESOURCE_LOCK lock])
# Tests that use the machine's shared state take the lock "companion_port": the product's
# port 51121, and the user's real profile folder with its "Calvento DX" exchange folder.
# Their programs first check that no other program listens on the port, and stop with one
# line saying so when one does (tests/support/ProductPortEnvironment.cpp).
# One test binary per area; its cases are discovered when CTest runs (so cross builds
# list them through the emulator at test time, not at build time).
function(calvento_add_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  calvento_target_defaults(${name})
  set(properties "")
  if(WIN32)
    # A Google Test program prints its header whenever it runs: under Wine, silence and a
    # failure mean that Wine did not start it (scripts/wine-run).
    list(APPEND properties ENVIRONMENT CALVENTO_WINE_RUN_SPEAKS=1)
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(properties)
    list(PREPEND properties PROPERTIES)
  endif()
  if(ARG_RESOURCE_LOCK STREQUAL "companion_port")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ProductPortEnvironment.cpp)
    target_link_libraries(${name} PRIVATE calvento::test_support)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
