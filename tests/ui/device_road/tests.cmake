# The device's main road end to end, offscreen: connect hub, gateway and bus device discovery, the
# read flow, the device view, the parameter window and the write flow, the feature buttons; against
# the bus simulator on a pseudo-terminal listed as a gateway by the native library, and the fake cloud.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE portwire_native qvbus_simulator qvbus_profile_device fake_cloud)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native hostlink_plugin halvex_assets)
