# Starts the real desktop program; drives its splash and instance channel in-process.
set(HALVEX_TEST_WIDGETS ON)
add_dependencies(${HALVEX_TEST_TARGET} HalvexOvrella)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE desktop_host_core)
