# The plug-in is opened by file name at run time; helper programs play the other processes.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
