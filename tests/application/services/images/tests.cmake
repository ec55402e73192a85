add_dependencies(${HALVEX_TEST_TARGET} halvex_assets)
