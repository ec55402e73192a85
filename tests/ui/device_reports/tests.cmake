# The reports view against the fake cloud, rendered offscreen.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud ui_gallery_catalogue)
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
