# Starts the real desktop program; drives its splash and instance channel in-process.
set(HALVEX_TEST_WIDGETS ON)
# The program starts its background agent through the agent's logon task.
add_dependencies(${HALVEX_TEST_TARGET} HalvexOvrella SyncAgent hostlink_plugin)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE desktop_host_core)
