# The simulator's devices against the application's own bus side, through the native library.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_simulator)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
