# The MID workflows against the bus simulator on a pseudo-terminal and the fake cloud on loopback.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device fake_cloud)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native hostlink_plugin)
set(HALVEX_TEST_WIDGETS ON)   # the report's completed page is shown offscreen
