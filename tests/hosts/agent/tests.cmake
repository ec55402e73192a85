# The agent program is started through the task stand-in of the plug-in library.
add_dependencies(${HALVEX_TEST_TARGET} SyncAgent hostlink_plugin)
