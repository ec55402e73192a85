# A second program that writes settings, so that a test can run two writers at the same time.
add_executable(settings_writer_helper "${CMAKE_CURRENT_LIST_DIR}/helpers/settings_writer.cpp")
target_link_libraries(settings_writer_helper PRIVATE app)
add_dependencies(${HALVEX_TEST_TARGET} settings_writer_helper)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE
  SETTINGS_WRITER_PATH="$<TARGET_FILE:settings_writer_helper>")
# The secrets file is protected through the platform plug-in, opened by file name at run time.
add_dependencies(${HALVEX_TEST_TARGET} hostlink_plugin)
# Saves a key in a loop until the test kills it in the middle of a save.
add_executable(settings_saver_helper "${CMAKE_CURRENT_LIST_DIR}/helpers/settings_saver.cpp")
target_link_libraries(settings_saver_helper PRIVATE app)
add_dependencies(${HALVEX_TEST_TARGET} settings_saver_helper)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE
  SETTINGS_SAVER_PATH="$<TARGET_FILE:settings_saver_helper>")
