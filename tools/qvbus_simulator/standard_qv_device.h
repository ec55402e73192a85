#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "qvbus_simulator/qvbus_simulator.h"

namespace qvbus {

// What a simulated bus device holds beyond its pools and memory.
struct StandardDeviceState {
  std::array<uint8_t, 7> serialNumber{};
  std::array<uint8_t, 4> loginValue{};
  bool loginRequired = false;  // memory writes only after the bus login
  bool loggedIn = false;
  uint32_t currentPool = 0;
  std::vector<Bytes> pokes;  // every poke's parameters, in order
  std::vector<Bytes> logins;
};

// Gives a simulated device the commands every device of the family answers: serial number, data
// pools (get/set data and next blocks), memory peek and poke, the bus login and the broadcast
// address assignment. The type text goes into pool 50003.
std::shared_ptr<StandardDeviceState> makeStandardDevice(Device& device, const std::array<uint8_t, 7>& serialNumber,
                                                        const std::string& type,
                                                        const std::array<uint8_t, 4>& loginValue = {});

}  // namespace qvbus
