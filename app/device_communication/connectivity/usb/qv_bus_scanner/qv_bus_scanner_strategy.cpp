/*
 * Carries out one step of a bus scan: it talks to a single address at a single speed and turns the
 * result into a notification made of a found flag and a device. The factories fix the kind of a
 * step, and scan() uses that kind to choose between scanAddress() and scanOnEvent(). Both read the
 * serial number first, because the category derived from it decides how the device type is read.
 * Failures that a handler turns into a notification let the scan go on, while others leave through
 * the returned task. The routines are member coroutines, so the step must stay alive until its
 * task has finished.
 */
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_strategy.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {

// Only the qv text carries the address, as the other two kinds each have a fixed one. A value
// outside the enum falls out of the switch and gives an empty string.
std::string startMessage(QvBusScannerStrategyStep::Kind kind, AddressMode address) {
  switch (kind) {
    case QvBusScannerStrategyStep::Kind::pp: return "QvBusScanner: Scanning PP Address";
    case QvBusScannerStrategyStep::Kind::qv: return "QvBusScanner: Scanning QV Address: " + toString(address);
    case QvBusScannerStrategyStep::Kind::onEventSerial: return "QvBusScanner: Scanning On Event Address";
  }
  return {};
}

// The type of the device at an address: by its actuator category, else from the type pool.
// (No co_await inside a conditional expression: GCC 12 miscompiles it.)
QCoro::Task<DeviceType> readType(std::shared_ptr<QvBusClient> client, std::optional<KplDeviceCategory> category,
                                 AddressMode address, int attempts) {
  // Client and category are taken by value so that they live in the coroutine's own frame and
  // outlast its suspensions.
  if (category) {
    co_return co_await category->readDeviceType(client, address, attempts);
  }
  DatapoolDeviceTypeReader reader;
  co_return co_await reader.read(client, address, attempts);
}

}  // namespace

// Kind and address are stored as given, without a check that they fit together; the factories
// below are what pairs them. The start message is built here once, so repeated passes reuse it.
QvBusScannerStrategyStep::QvBusScannerStrategyStep(Kind kind, AddressMode address, BaudRate baudRate,
                                                   bool stopIfDevicesOnProtocolExist)
    : kind_(kind),
      address_(address),
      baudRate_(baudRate),
      stopIfDevicesOnProtocolExist_(stopIfDevicesOnProtocolExist),
      scanStartMsg_(startMessage(kind, address)),
      logger_(logging::LoggerFactoryInstance::getLogger<QvBusScannerStrategyStep>()) {}

std::shared_ptr<QvBusScannerStrategyStep> QvBusScannerStrategyStep::pp(BaudRate baudRate,
                                                                       bool stopIfDevicesOnProtocolExist) {
  return std::make_shared<QvBusScannerStrategyStep>(Kind::pp, AddressMode::pp, baudRate, stopIfDevicesOnProtocolExist);
}
std::shared_ptr<QvBusScannerStrategyStep> QvBusScannerStrategyStep::qv(AddressMode address, BaudRate baudRate,
                                                                       bool stopIfDevicesOnProtocolExist) {
  return std::make_shared<QvBusScannerStrategyStep>(Kind::qv, address, baudRate, stopIfDevicesOnProtocolExist);
}
// The stop flag is fixed to false, so this kind of step never asks to be skipped because of
// devices already found.
std::shared_ptr<QvBusScannerStrategyStep> QvBusScannerStrategyStep::onEventSerial(BaudRate baudRate) {
  return std::make_shared<QvBusScannerStrategyStep>(Kind::onEventSerial, AddressMode::onEvent, baudRate, false);
}

QCoro::Task<QvDeviceChangeNotification> QvBusScannerStrategyStep::scan(std::shared_ptr<QvBusClient> client) const {
  if (kind_ == Kind::onEventSerial) co_return co_await scanOnEvent(std::move(client));
  co_return co_await scanAddress(std::move(client));
}

QCoro::Task<QvDeviceChangeNotification> QvBusScannerStrategyStep::scanAddress(std::shared_ptr<QvBusClient> client) const {
  logger_->debug(scanStartMsg_);
  // Every outcome is built from this template, so a notification without a device still tells
  // which address and speed it is about.
  const QvDevice templateDevice{address_, "", "", false, baudRate_};
  // A collision counts as found, with the collision flag set and name and serial number left
  // empty, even if the serial number had been read before the trouble began.
  const QvDeviceChangeNotification collision{true, templateDevice.copyWith(std::nullopt, std::nullopt, true)};
  const auto addressText = toString(address_);
  // Records how far the reads got, because the handler for a lost connection must tell an address
  // that never answered from a device that fell silent midway.
  auto progress = ScanProgress::start;
  try {
    QvSerialNumberReader serialReader(client);
    auto serialNumber = co_await serialReader.read(address_, numOfAttempts_);
    progress = ScanProgress::serialNumberFinished;
    auto category = KplDeviceCategories::getCategory(serialNumber);
    auto type = co_await readType(client, std::move(category), address_, numOfAttempts_);
    // Set once the type is read, so that a device falling silent during that read is logged at the
    // serial-number step it had finished.
    progress = ScanProgress::deviceTypeFinished;
    co_return QvDeviceChangeNotification{true, templateDevice.copyWith(type.name, serialNumber.toString(), std::nullopt)};
  } catch (const BusCollisionException&) {
    // On the point-to-point address at 38400 baud a collision is reported as not found, though the
    // device in the notification still has its collision flag set. The same collision at 1200
    // baud, or at another address, gives found = true.
    const bool fastPointToPoint = address_ == AddressMode::pp && baudRate_ == BaudRate::cbr_38400;
    co_return QvDeviceChangeNotification{!fastPointToPoint, collision.device};
  } catch (const InvalidCrcException&) {
    logger_->debug("Invalid CRC for address: {Address} was converted into a Bus Collision", {addressText});
    co_return collision;
  } catch (const ConnectionToDeviceLostException& e) {
    // A lost connection caused by a bad checksum means that something did answer, so it is treated
    // like the checksum error above, whatever the progress.
    if (isCausedByInvalidCrc(e)) {
      logger_->debug(
          "ConnectionToDeviceLostException but Previous Exception was Invalid CRC for address: {Address} => "
          "converted into a Bus Collision",
          {addressText});
      co_return collision;
    }
    logger_->debug("ConnectionToDeviceLostException for address: {Address}, scannProgress: {Progress}",
                   {addressText, toString(progress)});
    // A device that answered and then went silent is shown as a collision, not as gone.
    if (progress == ScanProgress::start) co_return QvDeviceChangeNotification{false, templateDevice};
    co_return collision;
  } catch (const GeneralDeviceCommunicationException&) {
    // Handlers are tried in order, so this one gets only what those above let through. It ignores
    // the progress: the address is reported as empty even if the serial number had been read.
    logger_->debug("GeneralDeviceCommunicationException for address: {Address}.", {addressText});
    co_return QvDeviceChangeNotification{false, templateDevice};
  }
}

// Works with fixed numbers of attempts, so setNumOfAttempts() has no effect on this kind of step.
// No outcome here sets the collision flag.
QCoro::Task<QvDeviceChangeNotification> QvBusScannerStrategyStep::scanOnEvent(std::shared_ptr<QvBusClient> client) const {
  const QvDevice templateDevice{AddressMode::onEvent, "", "", false, baudRate_};
  try {
    QvSerialNumberReader serialReader(client);
    auto serialNumber = co_await serialReader.read(AddressMode::onEvent, 1);
    auto category = KplDeviceCategories::getCategory(serialNumber);
    // More attempts than for the serial number, since a device has answered by now and one lost
    // reply should not discard it.
    auto type = co_await readType(client, std::move(category), AddressMode::onEvent, 3);
    try {
      // Sent only after both reads have succeeded, and its answer is not used. The inner try keeps
      // the expected silence from leaving this block before the device is returned; other failures
      // still reach the outer handlers.
      auto request = QvRequestFactory::createRequest(AddressMode::broadcast, {}, PredefinedQvOperations::getQvAddress());
      co_await client->invoke(std::move(request), 1);
    } catch (const ConnectionToDeviceLostException&) {
      // nobody answers a broadcast
    }
    co_return QvDeviceChangeNotification{true, templateDevice.copyWith(type.name, serialNumber.toString(), std::nullopt)};
  } catch (const ConnectionToUsbGatewayLostException& e) {
    // Handled ahead of the broader clause below, so that a lost gateway ends the scan instead of
    // passing for an address without a device.
    logger_->error("Connection to USB gateway lost: {Exception}", {e.toString()});
    throw;
  } catch (const DeviceCommunicationException&) {
    logger_->debug("DeviceCommunicationException for address: {Address}.", {toString(AddressMode::onEvent)});
    co_return QvDeviceChangeNotification{false, templateDevice};
  }
}

}  // namespace halvex::usb
