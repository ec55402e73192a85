# The manufacturing stand-ins are header-only: the include root of the tools is enough.
target_include_directories(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/tools")
