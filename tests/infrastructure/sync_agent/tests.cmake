# The key-tree watcher is opened from the plug-in library by file name at run time.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
# The controller's tests start the agent program through its task and let it upload to the fake cloud.
add_dependencies(${HALVEX_TEST_TARGET} SyncAgent)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud)
# Log lines of the process, caught by an appender of the tests.
target_sources(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../../application/startup_fakes.cpp")
