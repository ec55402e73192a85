# Printing draws text, which needs a GUI application.
set(HALVEX_TEST_WIDGETS ON)
