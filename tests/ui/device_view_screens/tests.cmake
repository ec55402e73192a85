# Screens shown offscreen; the live ones read a bus actuator on the simulator's pseudo-terminal.
set(HALVEX_TEST_WIDGETS ON)
target_link_libraries(${HALVEX_TEST_TARGET} PRIVATE qvbus_profile_device)
add_dependencies(${HALVEX_TEST_TARGET} portwire_native)
target_sources(${HALVEX_TEST_TARGET} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../device_communication/connectivity/usb/simulator/simulated_bus_actuator.cpp)
