find_package(rapidcheck REQUIRED)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE rapidcheck rapidcheck_gtest)
