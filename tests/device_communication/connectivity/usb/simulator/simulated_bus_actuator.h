#pragma once
#include <memory>
#include <string>

#include "domain/device/serial_number.h"
#include "application/repositories/device_profile_repository.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "qvbus_simulator/standard_qv_device.h"

namespace halvex::test {

// The delivered bus actuator profile as the bus side reads it: its serial-number data point under
// the name the metadata reader looks for.
class BusActuatorProfiles final : public DeviceProfileRepository {
public:
  QCoro::Task<DeviceProfilePtr> load(std::string name) override;
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override { return load(std::move(name)); }
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string) override { co_return DeviceProfilePtr(); }
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override {
    co_return std::vector<std::string>{"PROFILE_DDV_01_000001"};
  }
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr>) override {}
};

// A simulated device answering every data point of PROFILE_DDV_01_000001 on the bus.
struct SimulatedBusActuator {
  static constexpr const char* kType = "ACT-Compact 24";
  static SerialNumber serialNumber() { return SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12); }
  static std::shared_ptr<qvbus::StandardDeviceState> install(qvbus::Simulator& bus, uint8_t busCode);
};

}  // namespace halvex::test
