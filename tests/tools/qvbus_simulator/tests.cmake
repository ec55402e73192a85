# The bus simulator's devices made from delivered profiles.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
