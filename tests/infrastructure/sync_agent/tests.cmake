# The key-tree watcher is opened from the plug-in library by file name at run time.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
