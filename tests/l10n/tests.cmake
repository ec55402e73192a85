target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE nlohmann_json::nlohmann_json)
