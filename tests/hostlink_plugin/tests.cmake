target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE hostlink_plugin)
add_dependencies(${HALVEX_TEST_TARGET} halvex_exit_with_code halvex_agent_stand_in)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE
  EXIT_WITH_CODE="$<TARGET_FILE:halvex_exit_with_code>"
  AGENT_STAND_IN="$<TARGET_FILE:halvex_agent_stand_in>")
