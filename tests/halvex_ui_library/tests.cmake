# The component tests show widgets.
set(HALVEX_TEST_WIDGETS ON)
