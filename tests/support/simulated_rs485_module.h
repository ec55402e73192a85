#pragma once
// An RS-485 communication module on a simulated bus device, shared by the tests that write
// module settings.
#include <map>
#include <memory>
#include <mutex>

#include "qvbus_simulator/qvbus_simulator.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::test {

// An RS-485 module behind the info-block commands of the simulated device: a write handshake
// (command 2) takes the blocks over, a read handshake (command 3) leaves them.
struct SimulatedModule {
  std::mutex mutex;
  std::map<int, qvbus::Bytes> blocks{{0, {10, 0, 0, 0, 0}}, {1, {0, 2, 5, 0, 0}}, {2, {0, 0, 1, 2, 0}},
                                     {3, {0, 0, 0, 0, 0}}, {7, {0x00, 200, 0, 1, 1}}};  // Modbus, address 200
  qvbus::Bytes block(int n) {
    std::lock_guard lock(mutex);
    return blocks[n];
  }
};

inline std::shared_ptr<SimulatedModule> installModule(qvbus::Simulator& bus, uint8_t busCode) {
  auto module = std::make_shared<SimulatedModule>();
  bus.withDevice(busCode, [module](qvbus::Device& device) {
    device.onCommand(usb::QvOpCode::getInfofield, [module](qvbus::Device&, const qvbus::Bytes& p) {
      std::lock_guard lock(module->mutex);
      return qvbus::Answer::ok(module->blocks[p.at(0)]);
    });
    device.onCommand(usb::QvOpCode::setInfofield, [module](qvbus::Device&, const qvbus::Bytes& p) {
      std::lock_guard lock(module->mutex);
      const int block = p.at(0);
      qvbus::Bytes data(p.begin() + 1, p.end());
      if (block == 0) {
        module->blocks[0][1] = data.at(1);
        return qvbus::Answer::ok({});
      }
      if (block == 7 && (data[0] & 0x08)) {
        data[0] &= ~0x08;
        if (module->blocks[0][1] == 3) return qvbus::Answer::ok({});
      }
      module->blocks[block] = data;
      return qvbus::Answer::ok({});
    });
  });
  return module;
}

}  // namespace halvex::test
