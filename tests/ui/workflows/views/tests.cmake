set(HALVEX_TEST_WIDGETS ON)   # the workflow screens are rendered offscreen
