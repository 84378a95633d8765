# The Windows build (cmake/mingw-w64-x86_64.cmake). The DOS layer has no Windows
# host yet, so this build compiles the code that is the same on every host: the
# DOS layer above its host interface (platform/*.cpp; platform/host/posix.cpp is
# the POSIX host), the support classes, the drawing library, the driver and the
# tools' shared code, with warnings as errors. It keeps them portable until
# talviren.exe can be linked.
file(GLOB TOOL_LIB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/*.cpp)
file(GLOB DOS_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(talviren_above_host OBJECT ${DOS_LAYER_SOURCES}
  ${SUPPORT_SOURCES} ${DWG_SOURCES} ${DRIVER_SOURCES} ${TOOL_LIB_SOURCES})
target_include_directories(talviren_above_host PUBLIC ${CMAKE_SOURCE_DIR})
# Compiled to machine code (no link-time objects), so every warning of the
# compiler's late passes shows here too.
set_target_properties(talviren_above_host PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
# GCC 12 warns of an overlapping copy inside std::string's own concatenation when
# it is inlined into the alias rule (a known false warning of that compiler).
target_compile_options(talviren_above_host PRIVATE -Wno-restrict)

# The Windows calls a Windows host is made of (platform/win32/), with their tests,
# which run on the build's own host: under wine on Linux (the toolchain file's
# emulator), in a wine prefix of the build's own that a first test sets up.
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp)
add_library(talviren_win32 STATIC ${WIN32_SOURCES})
target_include_directories(talviren_win32 PUBLIC ${CMAKE_SOURCE_DIR})

set(TALVIREN_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's source, built for Windows")
if(TALVIREN_TESTS AND EXISTS ${TALVIREN_GTEST_SOURCE}/CMakeLists.txt)
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALVIREN_GTEST_SOURCE} gtest EXCLUDE_FROM_ALL)
  file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(talviren_windows_tests ${WINDOWS_TEST_SOURCES})
  target_link_libraries(talviren_windows_tests PRIVATE talviren_win32 gtest_main)
  include(GoogleTest)
  set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all)
  add_test(NAME WindowsHost.WinePrefix COMMAND wineboot --init)
  set_tests_properties(WindowsHost.WinePrefix PROPERTIES
    ENVIRONMENT "${wine_environment}" FIXTURES_SETUP wine TIMEOUT 300)
  gtest_add_tests(TARGET talviren_windows_tests TEST_LIST windows_tests)
  set_tests_properties(${windows_tests} PROPERTIES
    ENVIRONMENT "${wine_environment}" FIXTURES_REQUIRED wine TIMEOUT 120)
endif()
