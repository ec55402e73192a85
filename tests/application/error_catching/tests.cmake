# The shell, log-search and log-capture fakes are shared with the neighbouring test folder.
target_sources(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../startup_fakes.cpp")
# The error screen is a widget of the shell.
set(HALVEX_TEST_WIDGETS ON)
