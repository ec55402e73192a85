# The monitor's parts in-process, and the program itself on pseudo-terminals against the simulator.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvmon_core qvbus_simulator util)
# The interface menu lists the ports the program's native library finds.
add_dependencies(${HALVEX_TEST_TARGET} qvmon portwire_native)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE HALVEX_QVMON_PROGRAM="$<TARGET_FILE:qvmon>")
