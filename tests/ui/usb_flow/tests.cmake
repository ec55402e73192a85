# The flows against the device simulator on a pseudo-terminal, and their screens offscreen.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
