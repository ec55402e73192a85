set(HALVEX_TEST_WIDGETS ON)   # the workflow views are rendered offscreen
# Workflows against the bus simulator on a pseudo-terminal, through the native library.
target_sources(${HALVEX_TEST_TARGET} PRIVATE
               "${CMAKE_CURRENT_LIST_DIR}/../../device_communication/connectivity/usb/simulator/simulated_bus_actuator.cpp")
target_include_directories(${HALVEX_TEST_TARGET} PRIVATE
                           "${CMAKE_CURRENT_LIST_DIR}/../../device_communication/connectivity/usb/simulator")
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
# The live trend over NFC and BLE: the simulated reader and its tags, the simulated converters.
target_sources(${HALVEX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/device_communication/connectivity/nfc/simulator/nfc_fixture.cpp)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue nfc_simulator)
