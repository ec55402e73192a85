# Source and target devices on the bus simulator.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device fake_cloud)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native hostlink_plugin)
# The view's questions are shown offscreen.
set(HALVEX_TEST_WIDGETS ON)
