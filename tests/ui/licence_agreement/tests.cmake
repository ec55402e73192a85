# The licence views offscreen on the delivered licence documents and real settings files.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
add_dependencies(${HALVEX_TEST_TARGET} halvex_assets)
