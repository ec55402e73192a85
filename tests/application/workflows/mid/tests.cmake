# The autofill keeps its records in the real protected settings file.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
