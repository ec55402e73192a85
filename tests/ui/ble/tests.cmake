# The BLE screens offscreen over the simulated central and gateway link; stand-ins shared with the gallery.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
