target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud)
