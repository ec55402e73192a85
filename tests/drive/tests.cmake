# The drive: the whole program in this process at real window sizes, with the stand-ins of
# scripts/run (the fake cloud in-process, the bus simulator program on a pseudo-terminal, the
# simulated NFC reader and BLE scanner), worked with mouse and keyboard. Pictures of every step go
# to $HALVEX_DRIVE_PICTURES, else drive_pictures in the build folder.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE fake_cloud)
# What the program opens or starts beside itself: the native libraries, the demo NFC reader, the
# background agent, the assets, and the bus simulator the drive starts.
add_dependencies(${HALVEX_TEST_TARGET} qvbus_simulator_program nfc_demo_reader portwire_native hostlink_plugin
                 halvex_assets SyncAgent qvmon)
# The program starts the bus monitor from its own folder, and here the program is the drive.
add_custom_command(TARGET ${HALVEX_TEST_TARGET} POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:qvmon> $<TARGET_FILE_DIR:${HALVEX_TEST_TARGET}>/qvmon)
# A road is the whole sanitized program with its agent and bus simulator: about 1.1 GB at its peak,
# a road that restarts the program (its second half beside its first) up to 2.2 GB. ctest runs only
# as many at once as its share of the memory holds. Roads mostly wait for the devices and the cloud,
# and some take minutes: they start first (a high cost, which counts where ctest has no timings of
# its own yet, as on a fresh machine), the short tests fill in.
set(HALVEX_TEST_PROPERTIES PROCESSORS 2 COST 1000)
set(HALVEX_TEST_MEMORY_MB 2200)
