add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
