# The connection screens offscreen, against the bus simulator on a pseudo-terminal listed as a
# gateway by the native library.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE portwire_native qvbus_simulator ui_gallery_catalogue qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
