target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud)
# The secrets file is protected through the platform plug-in, opened by file name at run time.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
