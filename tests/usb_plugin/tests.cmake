# The serial tests open pseudo-terminals served by the bus simulator and load the native library.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_simulator)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
