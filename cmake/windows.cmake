# The Windows build (cmake/mingw-w64-x86_64.cmake): talviren.exe and the tools,
# linked statically, and the tests that run on the build's own host: under wine
# on Linux (the toolchain file's emulator), in a wine prefix of the build's own
# that a first test sets up. GoogleTest is built from its source for Windows.
set(TALVIREN_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's source, built for Windows")
if(NOT (TALVIREN_TESTS AND EXISTS ${TALVIREN_GTEST_SOURCE}/CMakeLists.txt))
  return()
endif()
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TALVIREN_GTEST_SOURCE} gtest EXCLUDE_FROM_ALL)

# The tests of tests/windows/, with the tests of tests/ that are the same on every
# host (tests/windows/portable_tests.cmake lists them).
include(${CMAKE_SOURCE_DIR}/tests/windows/portable_tests.cmake)
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
list(TRANSFORM TALVIREN_PORTABLE_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/)
add_executable(talviren_windows_tests ${WINDOWS_TEST_SOURCES} ${TALVIREN_PORTABLE_TESTS})
# Some of the portable tests are tests of the drawing library's parts.
target_link_libraries(talviren_windows_tests PRIVATE talviren_tools talviren_refs talviren_dwg_internal gtest_main)
target_include_directories(talviren_windows_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_precompile_headers(talviren_windows_tests PRIVATE ${TALVIREN_TEST_PCH})
# GCC 12 sees a vector's insert of the tests' fixtures write past its end when it
# inlines it at -O3 (a known false warning of that compiler).
target_compile_options(talviren_windows_tests PRIVATE -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
# The program beside the tests; under wine the Linux file system is drive Z:.
set(samples_dir ${CMAKE_SOURCE_DIR}/../shared/samples)
set(program $<TARGET_FILE:talviren>)
set(refs_program $<TARGET_FILE:talviren-refs>)
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  set(samples_dir Z:${samples_dir})
  set(program Z:${program})
  set(refs_program Z:${refs_program})
endif()
target_compile_definitions(talviren_windows_tests PRIVATE
  TALVIREN_EXE="${program}" TALVIREN_REFS_EXE="${refs_program}" TALVIREN_SAMPLES_DIR="${samples_dir}")
add_dependencies(talviren_windows_tests talviren talviren-refs)

# A program the tests start (its path, as the tests name it, in the macro
# `define` of the test program).
function(talviren_test_program target source library define)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${library})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(path $<TARGET_FILE:${target}>)
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
    set(path Z:${path})
  endif()
  target_compile_definitions(talviren_windows_tests PRIVATE ${define}="${path}")
  add_dependencies(talviren_windows_tests ${target})
endfunction()
# WorkerProcesses on the Windows host in a program of its own, whose workers are
# that program started again (tests/windows/worker_protocol_test.cpp runs it).
talviren_test_program(talviren_worker_probe ${CMAKE_SOURCE_DIR}/tests/windows/probe/worker_probe.cpp
                      talviren_platform TALVIREN_WORKER_PROBE_EXE)
# A program that holds a folder as a run does, for the tests of the folder hold
# (tests/windows/folder_holds_test.cpp, tests/run_folders_test.cpp).
talviren_test_program(talviren_folder_probe ${CMAKE_SOURCE_DIR}/tests/windows/probe/folder_probe.cpp
                      talviren_platform TALVIREN_FOLDER_PROBE_EXE)
# The program on the failing host for tests (TALVIREN_TEST_PAUSE and the others
# of tests/hosts/hosted_main.cpp), as in the Linux build.
talviren_test_program(talviren_hosted ${CMAKE_SOURCE_DIR}/tests/hosts/hosted_main.cpp
                      talviren_driver TALVIREN_HOSTED_EXE)

set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all)
add_test(NAME WindowsHost.WinePrefix COMMAND wineboot --init)
set_tests_properties(WindowsHost.WinePrefix PROPERTIES
  ENVIRONMENT "${wine_environment}" FIXTURES_SETUP wine TIMEOUT 300)
# The whole test program in runs side by side: each start of a program under
# wine costs about a second, so a test per start would cost minutes on two
# cores. The two sweeps of damage through the copies on several processors
# (about a minute each under wine) run each on its own; the other tests run in
# three parts (GoogleTest's shards), so that no run waits long for the slowest.
# GoogleTest's summary names every failed and every skipped test (with its
# reason above it).
set(wine_own_runs
  ParallelEntitiesTest.DamageAnywhereInTheEntitiesIsReportedAsOneRecordAtATime
  ParallelEntitiesTest.DamageAnywhereInTheBlockDefinitionsIsReportedAsOneRecordAtATime)
list(JOIN wine_own_runs ":" wine_others)
foreach(name ${wine_own_runs})
  add_test(NAME WindowsTests.UnderWine.${name} COMMAND talviren_windows_tests --gtest_filter=${name})
  # Passed only when that one test ran and passed (a name that names no test
  # runs nothing, which GoogleTest counts as success).
  set_tests_properties(WindowsTests.UnderWine.${name} PROPERTIES
    ENVIRONMENT "${wine_environment}" FIXTURES_REQUIRED wine TIMEOUT 600
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
endforeach()
foreach(shard 0 1 2)
  add_test(NAME WindowsTests.UnderWine.Part${shard}
    COMMAND talviren_windows_tests --gtest_filter=-${wine_others})
  set_tests_properties(WindowsTests.UnderWine.Part${shard} PROPERTIES
    ENVIRONMENT "${wine_environment};GTEST_TOTAL_SHARDS=3;GTEST_SHARD_INDEX=${shard}"
    FIXTURES_REQUIRED wine TIMEOUT 600)
endforeach()

# The executables need no DLL but the system's (a check of their import tables).
add_test(NAME WindowsBuild.StaticExecutables
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/static_check.sh $<TARGET_FILE:talviren> $<TARGET_FILE:talviren-refs>)
