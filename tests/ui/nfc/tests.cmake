# The NFC status pages offscreen; stand-ins shared with the gallery. The flows run over the
# simulated reader and its tags, with the link's fixture.
set(HALVEX_TEST_WIDGETS ON)
target_sources(${HALVEX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/device_communication/connectivity/nfc/simulator/nfc_fixture.cpp)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE ui_gallery_catalogue nfc_simulator qvbus_profile_device)
