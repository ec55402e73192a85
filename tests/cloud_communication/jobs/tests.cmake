# The fixed feature flags are shared with the start-up tests.
target_sources(${HALVEX_TEST_TARGET} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../../application/startup_fakes.cpp")
