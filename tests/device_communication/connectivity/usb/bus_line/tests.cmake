# The bus monitor is started through the platform plug-in's launcher; a peer program stands in.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin halvex_exit_with_code)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE EXIT_WITH_CODE="$<TARGET_FILE:halvex_exit_with_code>")
