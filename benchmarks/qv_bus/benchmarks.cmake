# A full configuration read against the bus simulator, with the simulated bus actuator of the tests.
set(_sim "${CMAKE_SOURCE_DIR}/tests/device_communication/connectivity/usb/simulator")
target_sources(${HALVEX_BENCH_TARGET} PRIVATE "${_sim}/simulated_bus_actuator.cpp")
target_include_directories(${HALVEX_BENCH_TARGET} PRIVATE "${_sim}")
target_compile_definitions(${HALVEX_BENCH_TARGET} PRIVATE HALVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(${HALVEX_BENCH_TARGET} PRIVATE qvbus_profile_device)
add_dependencies(${HALVEX_BENCH_TARGET} portwire_native)
