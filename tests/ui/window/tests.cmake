add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
# The window tests show a widget.
set(HALVEX_TEST_WIDGETS ON)
