#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"

namespace halvex::usb {

// The numbered info blocks of a device's RS-485 communication module.
class CommunicationModuleConfigurator {
public:
  static constexpr int kControlBlock = 0;
  static constexpr int kSettingsBlock = 7;
  static constexpr uint8_t kModuleCodeValid = 10;
  static constexpr uint8_t kExecuteBit = 0x08;
  virtual ~CommunicationModuleConfigurator() = default;
  virtual QCoro::Task<std::vector<uint8_t>> getBlock(int block) = 0;
  virtual QCoro::Task<void> setBlock(int block, std::vector<uint8_t> data) = 0;
  // Reads block 0 until the module code says valid; false after the wait time.
  virtual QCoro::Task<bool> waitModuleCodeValid() = 0;
  // The handshake that makes the module take over (command 2) or report (command 3) its settings.
  virtual QCoro::Task<bool> waitCommandExecuted(std::vector<uint8_t> settingsBlock, uint8_t command) = 0;
};

// Asks the device for its control block once: an "unknown command" answer means the device carries
// no module (NoCommunicationModuleException); any other bus failure is thrown as it came. Writes
// nothing, so it can run before anything else is written to the device.
QCoro::Task<void> requireCommunicationModule(std::shared_ptr<CommunicationModuleConfigurator> configurator);

class CommunicationModuleConfiguratorImpl final : public CommunicationModuleConfigurator {
public:
  CommunicationModuleConfiguratorImpl(std::shared_ptr<QvBusClient> client, AddressMode addressMode,
                                      std::chrono::milliseconds waitTime = std::chrono::seconds(30))
      : client_(std::move(client)), addressMode_(addressMode), waitTime_(waitTime) {}
  QCoro::Task<std::vector<uint8_t>> getBlock(int block) override;
  QCoro::Task<void> setBlock(int block, std::vector<uint8_t> data) override;
  QCoro::Task<bool> waitModuleCodeValid() override;
  QCoro::Task<bool> waitCommandExecuted(std::vector<uint8_t> settingsBlock, uint8_t command) override;

private:
  std::shared_ptr<QvBusClient> client_;
  AddressMode addressMode_;
  std::chrono::milliseconds waitTime_;
};

}  // namespace halvex::usb
