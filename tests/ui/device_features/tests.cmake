# The features panel renders offscreen.
set(HALVEX_TEST_WIDGETS ON)
