# The gallery test renders widgets in-process as well as running the program.
set(HALVEX_TEST_WIDGETS ON)
add_dependencies(${HALVEX_TEST_TARGET} ui_gallery)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue)
target_compile_definitions(${HALVEX_TEST_TARGET} PRIVATE HALVEX_UI_GALLERY_PROGRAM="$<TARGET_FILE:ui_gallery>")
# Rendering every state takes two to five minutes: it starts first, before the drive's roads (which
# would otherwise hold the memory until their end and leave it for last). Its four gallery
# processes take a processor and up to 0.9 GB each.
set(HALVEX_TEST_PROPERTIES PROCESSORS 4 COST 2000)
set(HALVEX_TEST_MEMORY_MB 3600)
