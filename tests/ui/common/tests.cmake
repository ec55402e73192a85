# The shared screen pieces, offscreen.
set(HALVEX_TEST_WIDGETS ON)
# The gallery's stand-ins of the settings and the URL launcher.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
