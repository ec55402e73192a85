# The state holders follow stand-ins of their services (shared with the gallery).
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
