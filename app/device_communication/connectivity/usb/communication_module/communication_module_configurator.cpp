/*
 * Reads and writes numbered info blocks through the bus client and builds two polling waits on top
 * of them. waitCommandExecuted puts a command into block 0, starts it with the execute bit in
 * block 7, polls until that bit clears, and leaves the verdict to waitModuleCodeValid. Bus
 * exceptions pass through the waits unhandled, so false means only that the time ran out.
 */
#include "device_communication/connectivity/usb/communication_module/communication_module_configurator.h"

#include <algorithm>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "shared/async/clock.h"
#include "shared/exceptions/state_error.h"

namespace halvex::usb {

QCoro::Task<void> requireCommunicationModule(std::shared_ptr<CommunicationModuleConfigurator> configurator) {
  bool unknown = false;
  try {
    // The block's content is ignored; only whether the device knows the command counts.
    co_await configurator->getBlock(CommunicationModuleConfigurator::kControlBlock);
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    if (e.errorCode() != QvErrorCode::unknownCommand) throw;
    unknown = true;
  }
  if (unknown) throw NoCommunicationModuleException();
}

QCoro::Task<std::vector<uint8_t>> CommunicationModuleConfiguratorImpl::getBlock(int block) {
  // Requests are built before the co_await: GCC 12 cannot keep a braced list across one.
  auto request = QvRequestFactory::createRequest(addressMode_, std::vector<uint8_t>(1, static_cast<uint8_t>(block)),
                                                 PredefinedQvOperations::getInfofield());
  auto response = co_await client_->invoke(std::move(request));
  co_return response.data;
}

QCoro::Task<void> CommunicationModuleConfiguratorImpl::setBlock(int block, std::vector<uint8_t> data) {
  // Checked before any traffic; with the block number in front, the request then has 1 + 5 = 6
  // bytes.
  if (data.size() != 5) throw ArgumentError("An info block has 5 bytes");
  std::vector<uint8_t> params(1 + data.size());
  params[0] = static_cast<uint8_t>(block);
  std::copy(data.begin(), data.end(), params.begin() + 1);
  auto request = QvRequestFactory::createRequest(addressMode_, params, PredefinedQvOperations::setInfofield());
  co_await client_->invoke(std::move(request));
}

QCoro::Task<bool> CommunicationModuleConfiguratorImpl::waitModuleCodeValid() {
  const auto start = clockNow();
  while (true) {
    auto block = co_await getBlock(kControlBlock);
    if (!block.empty() && block[0] == kModuleCodeValid) co_return true;
    // Checked after a read, so even a zero wait time reads the block once; an empty answer counts
    // as not yet valid.
    if (clockNow() - start >= waitTime_) co_return false;
  }
}

QCoro::Task<bool> CommunicationModuleConfiguratorImpl::waitCommandExecuted(std::vector<uint8_t> settingsBlock,
                                                                           uint8_t command) {
  // The command has to be in block 0 before the execute bit is set in block 7.
  std::vector<uint8_t> control{0, command, 0, 0, 0};
  co_await setBlock(kControlBlock, std::move(control));
  settingsBlock.resize(5, 0);
  // Only this bit is added, so flags 0x05 go out as 0x0D.
  settingsBlock[0] |= kExecuteBit;
  co_await setBlock(kSettingsBlock, settingsBlock);
  const auto start = clockNow();
  while (true) {
    auto block = co_await getBlock(kSettingsBlock);
    if (!block.empty() && !(block[0] & kExecuteBit)) break;
    if (clockNow() - start >= waitTime_) break;  // the module-code wait decides
  }
  // This wait takes its own start time, so both polls together can last about twice waitTime_.
  co_return co_await waitModuleCodeValid();
}

}  // namespace halvex::usb
