# The bus side against the device simulator on a pseudo-terminal, through the native library.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
