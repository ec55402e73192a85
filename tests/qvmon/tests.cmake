# The monitor's parts in-process, and the program itself on pseudo-terminals against the simulator.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvmon_core qvbus_simulator util)
add_dependencies(${HALVEX_TEST_TARGET} qvmon)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE HALVEX_QVMON_PROGRAM="$<TARGET_FILE:qvmon>")
