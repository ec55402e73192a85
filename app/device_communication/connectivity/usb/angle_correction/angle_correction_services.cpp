/*
 * Tests whether a bus device supports angle correction and writes a correction curve into its
 * memory word by word. Both work on a BusTarget and turn device failures into error results
 * instead of letting them escape. Writing logs in first, then pokes the relative positions, then
 * the gain and offset pairs, and asks the shared status tracker between the steps whether to stop.
 * Nothing is rolled back, so words poked before a stop or a failure stay in the device.
 */
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_memory_invokers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

namespace {
// One value as one poke of its 16-bit word.
QCoro::Task<void> pokeWord(QvPokeInvoker& poke, const logging::Logger& logger, std::string what, size_t k,
                           int64_t value, int64_t address) {
  // The logger is held by reference across the suspension, so the caller has to await this task
  // while its own logger is alive.
  std::vector<uint8_t> bytes = manufacturing::curveWord(value);
  logger.debug(what + std::to_string(k) + " ({Value}): Invoke QV_POKE for address {Address} with bytes {Bytes}",
               {std::to_string(value), std::to_string(address), byteListText(bytes)});
  auto task = poke.invoke(address, bytes);
  co_await std::move(task);
}
}  // namespace

// Takes the address by value, so a target already handed out keeps it even if the connector's
// address changes later.
BusTarget BusTarget::of(const UsbDeviceConnector& connector) {
  return BusTarget{connector.client(), connector.addressMode()};
}

QCoro::Task<std::optional<manufacturing::CurveFileResult>> AngleCorrectionServicesImpl::uploadFile(
    files::FileServices& fileServices) {
  auto task = manufacturing::uploadAngleCorrectionCurveFile(fileServices);
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<SupportResult> AngleCorrectionServicesImpl::doesDeviceSupportAngleCorrection(BusTarget target) {
  try {
    std::vector<uint8_t> params{2};
    // This request goes to pp whatever address the target has; the peek below uses the target's
    // own address.
    QvRequest request = QvRequestFactory::createRequest(AddressMode::pp, params, PredefinedQvOperations::getData());
    auto task = target.client->invoke(request);
    co_await std::move(task);
  } catch (const DeviceCommunicationException&) {
    // Only the memory read decides.
  }
  try {
    QvPeekInvoker peek(target.client, target.addressMode);
    auto task = peek.invoke(kVersionAddress, 2);
    std::vector<uint8_t> bytes = co_await std::move(task);
    if (bytes.size() < 2) throw GeneralDeviceCommunicationException("Short memory read");
    // The high byte comes first: 0x20, 0x01 becomes 0x2001 and counts as supported. Another word
    // is a success holding false, which callers must tell apart from the error of a failed read.
    unsigned word = (static_cast<unsigned>(bytes[0]) << 8) | bytes[1];
    co_return SupportResult::success(word == 0x2000 || word == 0x2001);
  } catch (const DeviceCommunicationException&) {
    co_return SupportResult::error(DeviceCommunicationError::fromCurrent());
  }
}

QCoro::Task<CurveWriteResult> AngleCorrectionServicesImpl::write(manufacturing::AngleCorrectionCurve curve,
                                                                 BusTarget target) {
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("WriteAngleCorrectionUseCase");
  // Without a tracker the operation cannot be cancelled.
  auto cancelled = [&] { return tracker_ && tracker_->isCancelled(); };
  auto userCancelled = [] {
    return CurveWriteResult::error(DeviceCommunicationError::of(UserCanceledCommunicationException()));
  };
  // Checked before any bus traffic, so a short curve leaves the device untouched. Points beyond
  // kPointCount are accepted but not written.
  if (curve.points.size() < manufacturing::AngleCorrectionCurve::kPointCount)
    co_return CurveWriteResult::error(
        DeviceCommunicationError::of(GeneralDeviceCommunicationException("Angle correction curve incomplete")));
  if (cancelled()) co_return userCancelled();
  QvPokeInvoker poke(target.client, target.addressMode);
  try {
    // The login value comes from the build's configuration; the request never reaches a log.
    QvRequest login = QvRequestFactory::createLoginRequest(target.addressMode);
    // If the login throws, both loops are skipped and no word is written.
    auto loginTask = target.client->invoke(login);
    co_await std::move(loginTask);
    const size_t written = manufacturing::AngleCorrectionCurve::kPointCount - 1;  // the last point stays
    for (size_t k = 1; k <= written; ++k) {
      if (cancelled()) co_return userCancelled();
      // k counts from 1 for the log text, hence k - 1 for index and address. Positions lie 2 bytes
      // apart: k = 3 goes to 0xFB28 + 4 = 0xFB2C.
      auto task = pokeWord(poke, *logger, "RelPosition", k, curve.points[k - 1].relPosition,
                           kRelPositionAddress + 2 * static_cast<int64_t>(k - 1));
      co_await std::move(task);
    }
    for (size_t k = 1; k <= written; ++k) {
      // Asked once per pair, so a cancellation does not separate a point's gain from its offset.
      if (cancelled()) co_return userCancelled();
      // Gain and offset alternate in memory, which makes the step 4 bytes: for k = 3 the gain goes
      // to 0xFC96 and the offset to 0xFC98.
      auto gainTask =
          pokeWord(poke, *logger, "Gain", k, curve.points[k - 1].gain, kGainAddress + 4 * static_cast<int64_t>(k - 1));
      co_await std::move(gainTask);
      auto offsetTask =
          pokeWord(poke, *logger, "Offset", k, curve.points[k - 1].offset, kOffsetAddress + 4 * static_cast<int64_t>(k - 1));
      co_await std::move(offsetTask);
    }
  } catch (const DeviceCommunicationException& e) {
    logger->info("Error while writing angle correction curve: {Error}", {e.toString()});
    co_return CurveWriteResult::error(DeviceCommunicationError::fromCurrent());
  }
  // Catches a cancellation during the last poke; the result is then cancelled although the words
  // are all written.
  if (cancelled()) co_return userCancelled();
  logger->info("Successfully written angle correction curve to device");
  co_return CurveWriteResult::success(PropertyToValueMap());
}

void addAngleCorrectionServices(ioc::ServiceCollection& services) {
  services.addTransientFactoryWithDependencies<AngleCorrectionServices>([](ioc::ServiceProvider& locator) {
    return std::make_shared<AngleCorrectionServicesImpl>(locator.get<OperationStatusTracker>());
  });
}

}  // namespace halvex::usb
