# Starts the real desktop program.
add_dependencies(${HALVEX_TEST_TARGET} HalvexOvrella)
