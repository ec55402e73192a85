# The fake cloud itself: its log and the report documents it serves.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud)
