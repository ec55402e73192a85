add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin halvex_agent_stand_in)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE AGENT_STAND_IN="$<TARGET_FILE:halvex_agent_stand_in>")
