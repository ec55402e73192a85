# The round trip runs against the bus simulator and loads the native library at run time.
target_link_libraries(${HALVEX_BENCH_TARGET} PRIVATE qvbus_simulator)
add_dependencies(${HALVEX_BENCH_TARGET} portwire_native)
