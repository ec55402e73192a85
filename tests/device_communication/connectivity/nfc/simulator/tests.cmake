# The NFC link against the simulated reader, its tags and the bus device behind their tunnels.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE nfc_simulator qvbus_profile_device)
