set(HALVEX_TEST_WIDGETS ON)   # the dialog is rendered offscreen
# The calibration against a VAV controller on the bus simulator behind a pseudo-terminal.
target_include_directories(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/tools")
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_simulator qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
