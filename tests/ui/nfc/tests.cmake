# The NFC status pages offscreen; stand-ins shared with the gallery.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
