# Sign-in screens offscreen against the fake cloud, with the report outbox on a real database.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud ui_gallery_catalogue)
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
# Every log line of the process, to show what a sign-in writes.
target_sources(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../../application/startup_fakes.cpp")
