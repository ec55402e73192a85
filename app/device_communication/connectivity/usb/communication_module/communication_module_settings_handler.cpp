/*
 * Translates the RS-485 module settings to and from info blocks 1, 2 and 7 and runs the exchange
 * that moves them. A read makes the module report and then collects blocks 1 and 2; a write fills
 * the blocks and then makes the module take them over. Setting succeeds only when a fresh read
 * matches what was written. Cancellation is looked up between bus steps, so a cancel takes effect
 * once the running step has ended. The public methods turn device-communication exceptions into
 * result errors, while the private read and write throw.
 */
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"

#include <algorithm>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "application/device_connection/connection_holders.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {
constexpr uint8_t kReadCommand = 3;
constexpr uint8_t kWriteCommand = 2;
constexpr int kMaxModuleAddress = 247;

uint8_t wireValue(int value) { return static_cast<uint8_t>(value & 0xFF); }  // invalid (-1) is sent as 0xFF

// After this check bytes 0 to 4 can be indexed; a longer answer is passed on whole.
std::vector<uint8_t> fiveBytes(std::vector<uint8_t> block) {
  if (block.size() < 5) throw GeneralDeviceCommunicationException("Info block answer too short: " + std::to_string(block.size()));
  return block;
}
}  // namespace

CommunicationModuleSettingsHandlerImpl::CommunicationModuleSettingsHandlerImpl(std::function<bool()> isCancelled)
    : isCancelled_(std::move(isCancelled)),
      logger_(logging::LoggerFactoryInstance::getLogger<CommunicationModuleSettingsHandlerImpl>()) {}

void CommunicationModuleSettingsHandlerImpl::checkCancelled() const {
  // An empty isCancelled_ means the operation cannot be cancelled.
  if (isCancelled_ && isCancelled_()) throw UserCanceledCommunicationException("User cancelled operation");
}

// The bytes are flags, address, base address, baud rate and format, in the order read takes them
// apart. The address is limited by mode: 0 stays 0 for BACnet but becomes 1 for Modbus, 300
// becomes 247 for both, and other modes send 0.
std::vector<uint8_t> CommunicationModuleSettingsHandlerImpl::settingsBlockOf(const CommunicationModuleSettings& s) {
  int address = 0;
  if (s.moduleMode == CommunicationModuleMode::bACNetMode) address = std::clamp(s.address, 0, kMaxModuleAddress);
  if (s.moduleMode == CommunicationModuleMode::modbusMode) address = std::clamp(s.address, 1, kMaxModuleAddress);
  // Termination resistor plus set-as-default gives 0x01 | 0x04 = 0x05; bit 0x08 stays clear here
  // because the configurator uses it as the execute bit.
  const uint8_t flags = (s.enableTerminationResistor ? 0x01 : 0) | (s.resetToFactoryDefault ? 0x02 : 0) |
                        (s.setAsFactoryDefault ? 0x04 : 0);
  return {flags, wireValue(address), wireValue(s.baseAddress), wireValue(static_cast<int>(s.baudrate)),
          wireValue(static_cast<int>(s.format))};
}

bool CommunicationModuleSettingsHandlerImpl::matchesAfterReadback(const CommunicationModuleSettings& w,
                                                                  const CommunicationModuleSettings& r) {
  const bool serialLine = w.address == r.address && w.baudrate == r.baudrate && w.format == r.format &&
                          w.enableTerminationResistor == r.enableTerminationResistor &&
                          w.resetToFactoryDefault == r.resetToFactoryDefault &&
                          w.setAsFactoryDefault == r.setAsFactoryDefault && w.sourcePoint == r.sourcePoint;
  switch (w.moduleMode) {
    // Here the module mode alone decides; differences in address, speed or format are accepted.
    case CommunicationModuleMode::qvMode: return r.moduleMode == CommunicationModuleMode::qvMode;
    // Max master and the device instance are BACnet MS/TP settings; Modbus RTU has neither.
    case CommunicationModuleMode::bACNetMode:
      return serialLine && w.maxMaster == r.maxMaster && w.instanceNumber == r.instanceNumber;
    case CommunicationModuleMode::modbusMode: return serialLine;
    case CommunicationModuleMode::invalid: return false;
  }
  return false;
}

QCoro::Task<CommunicationModuleSettings> CommunicationModuleSettingsHandlerImpl::read(
    std::shared_ptr<CommunicationModuleConfigurator> configurator) {
  // A device without a module says so, rather than with the bus's unknown command.
  co_await requireCommunicationModule(configurator);
  if (!co_await configurator->waitModuleCodeValid()) throw InfofieldCommunicationException();
  checkCancelled();
  const auto settingsBlock = fiveBytes(co_await configurator->getBlock(CommunicationModuleConfigurator::kSettingsBlock));
  checkCancelled();
  // Running a command rewrites block 7, so the bytes just read are sent back with it. Blocks 1 and
  // 2 are read only after the report command has run.
  if (!co_await configurator->waitCommandExecuted(settingsBlock, kReadCommand)) throw InfofieldCommunicationException();
  checkCancelled();
  const auto block1 = fiveBytes(co_await configurator->getBlock(1));
  checkCancelled();
  const auto block2 = fiveBytes(co_await configurator->getBlock(2));
  checkCancelled();
  // Speeds and formats that no member has are refused rather than shown as some other value.
  if (settingsBlock[3] > static_cast<int>(CommunicationModuleBaudrate::baudrate115200))
    throw GeneralDeviceCommunicationException("Unknown RS-485 baud rate value " + std::to_string(settingsBlock[3]));
  if (settingsBlock[4] > static_cast<int>(CommunicationModuleFormat::format8O1))
    throw GeneralDeviceCommunicationException("Unknown RS-485 format value " + std::to_string(settingsBlock[4]));
  CommunicationModuleSettings s;
  // The same bits as in settingsBlockOf; a nonzero result converts to true.
  s.enableTerminationResistor = settingsBlock[0] & 0x01;
  s.resetToFactoryDefault = settingsBlock[0] & 0x02;
  s.setAsFactoryDefault = settingsBlock[0] & 0x04;
  s.address = settingsBlock[1];
  s.baseAddress = settingsBlock[2];
  // The casts would take any byte, so they rely on the range checks above.
  s.baudrate = static_cast<CommunicationModuleBaudrate>(settingsBlock[3]);
  s.format = static_cast<CommunicationModuleFormat>(settingsBlock[4]);
  s.sourcePoint = communicationModuleSourcePointFromValue(block1[0]);
  s.moduleMode = communicationModuleModeFromValue(block1[1]);
  s.maxMaster = block1[2];
  // Most significant byte first: 00 01 E2 40 gives 123456. The bytes are widened to uint32_t
  // because shifting a byte of 0x80 or more by 24 would reach the sign bit of an int.
  s.instanceNumber = static_cast<int32_t>((uint32_t(block2[0]) << 24) | (uint32_t(block2[1]) << 16) |
                                          (uint32_t(block2[2]) << 8) | block2[3]);
  co_return s;
}

// Blocks 1 to 3 are only filled here; the command at the end makes the module take the settings
// over. A cancel or failure before that leaves the blocks written so far as they are, since
// nothing is rolled back.
QCoro::Task<void> CommunicationModuleSettingsHandlerImpl::write(std::shared_ptr<CommunicationModuleConfigurator> configurator,
                                                                CommunicationModuleSettings s) {
  const auto settingsBlock = settingsBlockOf(s);
  checkCancelled();
  // Blocks are built before each co_await: GCC 12 cannot keep a braced list across one.
  std::vector<uint8_t> modeBlock{wireValue(static_cast<int>(s.sourcePoint)), wireValue(static_cast<int>(s.moduleMode)),
                                 wireValue(s.maxMaster), 0, 0};
  co_await configurator->setBlock(1, std::move(modeBlock));
  checkCancelled();
  // Sent most significant byte first, as read expects it. The unsigned copy carries negative
  // numbers through the shifts, so -1 becomes four 0xFF bytes.
  const auto instance = static_cast<uint32_t>(s.instanceNumber);
  std::vector<uint8_t> instanceBlock{uint8_t(instance >> 24), uint8_t(instance >> 16), uint8_t(instance >> 8),
                                     uint8_t(instance), 0};
  co_await configurator->setBlock(2, std::move(instanceBlock));
  checkCancelled();
  // None of the settings goes into block 3; it is written as zeros.
  co_await configurator->setBlock(3, std::vector<uint8_t>(5, 0));
  checkCancelled();
  if (!co_await configurator->waitCommandExecuted(settingsBlock, kWriteCommand)) throw InfofieldCommunicationException();
}

QCoro::Task<Result<CommunicationModuleSettings, DeviceCommunicationError>>
CommunicationModuleSettingsHandlerImpl::getCommunicationModuleSettings(
    std::shared_ptr<CommunicationModuleConfigurator> configurator) {
  using R = Result<CommunicationModuleSettings, DeviceCommunicationError>;
  try {
    auto settings = co_await read(configurator);
    co_return R::success(std::move(settings));
  } catch (const DeviceCommunicationException&) {
    // Exceptions of other types are not caught here and leave through the task.
    co_return R::error(DeviceCommunicationError::fromCurrent());
  }
}

QCoro::Task<Result<bool, DeviceCommunicationError>> CommunicationModuleSettingsHandlerImpl::setCommunicationModuleSettings(
    std::shared_ptr<CommunicationModuleConfigurator> configurator, CommunicationModuleSettings settings) {
  using R = Result<bool, DeviceCommunicationError>;
  try {
    co_await write(configurator, settings);
  } catch (const DeviceCommunicationException&) {
    co_return R::error(DeviceCommunicationError::fromCurrent());
  }
  // A finished command does not prove that the values arrived, so they are read back. An error in
  // that read is returned even though the write itself went through.
  auto readBack = co_await getCommunicationModuleSettings(configurator);
  if (readBack.isError()) co_return R::error(*readBack.errorResponse());
  if (matchesAfterReadback(settings, *readBack.successResponse())) co_return R::success(true);
  logger_->error("Rs485 parameters not set correctly, differ after readback! -> Retry: {Attempt}", {"0"});
  // No second write is made here; the caller gets the mismatch as an error.
  co_return R::error(DeviceCommunicationError::of(
      GeneralDeviceCommunicationException("Rs485 parameters not set correctly, differ after readback!")));
}

void CommunicationModuleSettingsHandlerExtension::addCommunicationModuleSettingsHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<CommunicationModuleSettingsHandler>([](ioc::ServiceProvider& locator) {
    // The lambda shares ownership of the tracker, which therefore lives at least as long as the
    // handler, and asks it anew at each check, so a cancel during a running operation is noticed.
    auto tracker = locator.get<OperationStatusTracker>();
    return std::make_shared<CommunicationModuleSettingsHandlerImpl>([tracker] { return tracker->isCancelled(); });
  });
}

}  // namespace halvex::usb
