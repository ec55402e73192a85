# Small shared screen pieces, offscreen.
set(HALVEX_TEST_WIDGETS ON)
