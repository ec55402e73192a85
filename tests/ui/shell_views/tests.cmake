# The shell's screens, offscreen: widgets, the fake cloud for the feed, the gallery's stand-ins.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud ui_gallery_catalogue qvbus_simulator)
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin portwire_native)
