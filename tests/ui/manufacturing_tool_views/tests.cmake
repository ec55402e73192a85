# The manufacturing tool views, offscreen, on the gallery stand-ins.
set(HALVEX_TEST_WIDGETS ON)
target_include_directories(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/tools")
# The runner against the bus simulator on a pseudo-terminal; labels printed into PDF files.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_simulator qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
