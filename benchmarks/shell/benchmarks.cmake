# Starts the real desktop program, which needs the background agent's folder beside it.
add_dependencies(${HALVEX_BENCH_TARGET} HalvexOvrella SyncAgent)
target_compile_definitions(${HALVEX_BENCH_TARGET} PRIVATE HALVEX_DESKTOP_PROGRAM="$<TARGET_FILE:HalvexOvrella>")
target_link_libraries(${HALVEX_BENCH_TARGET} PRIVATE Qt6::Core)
