target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE nlohmann_json::nlohmann_json)
# The generator's own checks: broken language files stop the build with the file and key named.
add_test(NAME MessageCatalogueGenerator.RefusesBrokenLanguageFiles
  COMMAND Python3::Interpreter "${d}/generator_checks.py" "${CMAKE_SOURCE_DIR}/cmake/generate_message_catalogue.py")
