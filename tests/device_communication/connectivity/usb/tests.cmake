# Calls the native library directly (its C++ helpers and its exports) and feeds it recorded udev data.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE portwire_native qvbus_simulator)
