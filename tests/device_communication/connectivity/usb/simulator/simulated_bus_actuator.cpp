/*
 * Puts a simulated actuator on a bus simulator and loads device profiles from the source tree. The
 * device is filled in one pass: a standard device is made from the serial number and type, then
 * fixed pool contents, memory bytes and command handlers are laid over it. Values that a bus
 * command can change sit behind shared pointers captured by a reading and a writing handler, so
 * they outlive the setup call and a later read sees the last write.
 */
#include "simulated_bus_actuator.h"

#include "qvbus_simulator/profile_device.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::test {

QCoro::Task<DeviceProfilePtr> BusActuatorProfiles::load(std::string name) {
  auto profile = simulation::loadProfileFile(std::string(HALVEX_SOURCE_DIR) + "/assets/profiles/device_profiles", name);
  // A profile that could not be loaded becomes a null pointer, not an exception, so callers must
  // check the result.
  if (!profile) co_return DeviceProfilePtr();
  co_return std::make_shared<const DeviceProfile>(*profile);
}

std::shared_ptr<qvbus::StandardDeviceState> SimulatedBusActuator::install(qvbus::Simulator& bus, uint8_t busCode) {
  auto& device = bus.addDevice(busCode);
  const auto serialBytes = SerialNumberSerializer::serialize(serialNumber());
  std::array<uint8_t, 7> serial{};
  // std::copy checks no bounds: the serialised number may not be longer than the 7 bytes of the
  // array. A shorter one would leave trailing zeros.
  std::copy(serialBytes.begin(), serialBytes.end(), serial.begin());
  auto state = qvbus::makeStandardDevice(device, serial, kType);
  using qvbus::Answer;
  using qvbus::Bytes;
  device.pools[50006] = {0x01, 0x00, 0x00, 0x01};  // data-layout version 01 000001
  device.pools[50010] = {0x10, 0x68};              // SetPoint 4200
  device.pools[50011] = {0xFF, 0x38};              // ActualPosition -200
  device.pools[50012] = {0x00, 0x00, 0x30, 0x39};  // RunningTimeHours 12345
  // A big-endian IEEE 754 single: exponent 137 - 127 = 10 and a significand of about 1.2212, so
  // 1.2212 * 1024 gives 1250.5.
  device.pools[50013] = {0x44, 0x9C, 0x50, 0x00};  // AirflowMax 1250.5
  Bytes name{'A', 'c', 't', 'u', 'a', 't', 'o', 'r', ' ', '7'};
  name.resize(16, ' ');
  device.pools[50014] = name;
  Bytes location{'R', 'o', 'o', 'm', ' ', '2'};
  location.resize(32, ' ');
  device.pools[50015] = location;
  device.pools[50016] = {2};
  device.pools[50099] = {0x00, 0x07};
  const std::string type = kType;
  // The type text has 14 characters, so the last 8 of the 22 bytes are filled with spaces.
  for (size_t i = 0; i < 22; ++i) device.memory[0xFA68 + i] = i < type.size() ? type[i] : ' ';
  const Bytes ip{192, 168, 5, 20}, mac{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  for (size_t i = 0; i < ip.size(); ++i) device.memory[512 + i] = ip[i];
  for (size_t i = 0; i < mac.size(); ++i) device.memory[528 + i] = mac[i];
  device.onCommand(usb::QvOpCode::getQvAddress, [](qvbus::Device& d, const Bytes&) { return Answer::ok({d.busCode}); });
  device.onCommand(usb::QvOpCode::getFirmware, [](qvbus::Device&, const Bytes&) { return Answer::ok({1, 2, 3, 0, 44}); });
  device.onCommand(120, [](qvbus::Device&, const Bytes&) { return Answer::ok({21}); });
  auto override = std::make_shared<uint8_t>(0);
  device.onCommand(122, [override](qvbus::Device&, const Bytes&) { return Answer::ok({*override}); });
  device.onCommand(123, [override](qvbus::Device&, const Bytes& p) {
    // The last parameter byte is taken as the new value, whatever precedes it. An empty command
    // keeps the old value and is still answered with ok.
    if (!p.empty()) *override = p.back();
    return Answer::ok({});
  });
  device.onCommand(130, [](qvbus::Device&, const Bytes&) { return Answer::ok({1, 2, 3, 4, 5, 6, 7}); });
  auto mode = std::make_shared<uint8_t>(1);
  device.onCommand(140, [mode](qvbus::Device&, const Bytes&) { return Answer::ok({*mode}); });
  device.onCommand(141, [mode](qvbus::Device&, const Bytes& p) {
    // Here the first parameter byte counts, unlike command 123, which takes the last.
    if (!p.empty()) *mode = p[0];
    return Answer::ok({});
  });
  return state;
}

}  // namespace halvex::test
