# The Windows build (cmake/mingw-w64-x86_64.cmake). The DOS layer has no Windows
# host yet, so this build compiles the code above it, which is the same on every
# host: the support classes, the drawing library, the driver and the tools'
# shared code, with warnings as errors. It keeps them portable until
# talviren.exe can be linked.
file(GLOB TOOL_LIB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/*.cpp)
add_library(talviren_above_host OBJECT
  ${SUPPORT_SOURCES} ${DWG_SOURCES} ${DRIVER_SOURCES} ${TOOL_LIB_SOURCES})
target_include_directories(talviren_above_host PUBLIC ${CMAKE_SOURCE_DIR})
# Compiled to machine code (no link-time objects), so every warning of the
# compiler's late passes shows here too.
set_target_properties(talviren_above_host PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
