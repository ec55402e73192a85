# The shell tests show its screens.
set(HALVEX_TEST_WIDGETS ON)
