# The view tests show the screens offscreen.
set(HALVEX_TEST_WIDGETS ON)
# Ownership changes against the fake cloud on loopback.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device fake_cloud)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native hostlink_plugin)
