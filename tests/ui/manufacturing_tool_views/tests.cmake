# The manufacturing tool views, offscreen, on the gallery stand-ins.
set(HALVEX_TEST_WIDGETS ON)
target_include_directories(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/tools")
