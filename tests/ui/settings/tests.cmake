# The settings screen offscreen on real settings files, with the fake cloud and the report outbox;
# the gateway card on the bus simulator listed as a gateway by the native library.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud ui_gallery_catalogue portwire_native qvbus_simulator
                                                    qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin portwire_native)
