# Runs a rule in a child process, for the limit tests that must fail rather than hang or crash.
add_executable(rule_runner_helper "${CMAKE_CURRENT_LIST_DIR}/helpers/rule_runner.cpp")
target_link_libraries(rule_runner_helper PRIVATE app)
add_dependencies(${HALVEX_TEST_TARGET} rule_runner_helper)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE RULE_RUNNER_PATH="$<TARGET_FILE:rule_runner_helper>")
