# Profiles are read from the delivered files.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
