# The plug-in is opened by file name at run time; helper programs play the other processes.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin halvex_exit_with_code halvex_key_writer halvex_event_setter
  halvex_agent_stand_in)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE
  EXIT_WITH_CODE="$<TARGET_FILE:halvex_exit_with_code>"
  KEY_WRITER="$<TARGET_FILE:halvex_key_writer>"
  EVENT_SETTER="$<TARGET_FILE:halvex_event_setter>"
  AGENT_STAND_IN="$<TARGET_FILE:halvex_agent_stand_in>")
