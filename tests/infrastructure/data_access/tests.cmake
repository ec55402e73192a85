# A second program that stores jobs until it is killed, for the durability test.
add_executable(job_writer_helper "${CMAKE_CURRENT_LIST_DIR}/helpers/job_writer.cpp")
target_link_libraries(job_writer_helper PRIVATE app)
add_dependencies(${HALVEX_TEST_TARGET} job_writer_helper)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE JOB_WRITER_PATH="$<TARGET_FILE:job_writer_helper>")
# The encryption test reads the file as a plain engine would, through the engine's own interface.
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE PkgConfig::SQLCIPHER)
