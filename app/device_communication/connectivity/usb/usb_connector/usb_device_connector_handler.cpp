/*
 * Keeps at most one open USB connector for the application and publishes each change of it on a
 * stream. Building closes the current connector first, then opens a new one through the injected
 * factory, asks the gateway for its firmware version and only then stores and announces the
 * result. A closed callback handed to the factory clears the stored connector, so the state also
 * follows a link that reports its own end. The registration functions at the end wire the handler
 * and the addresser handler as singletons.
 */
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/ioc/service_provider.h"

namespace halvex::usb {

UsbDeviceConnectorHandler::UsbDeviceConnectorHandler(ConnectorFactory factory,
                                                     std::shared_ptr<QvBusScannerHandler> scannerHandler)
    : factory_(std::move(factory)), scannerHandler_(std::move(scannerHandler)) {}

QCoro::Task<Result<std::shared_ptr<UsbDeviceConnector>, DeviceCommunicationError>> UsbDeviceConnectorHandler::build(
    UsbGateway gateway) {
  using R = Result<std::shared_ptr<UsbDeviceConnector>, DeviceCommunicationError>;
  co_await close();
  std::weak_ptr<bool> alive = alive_;
  // The callback may outlive this handler, so it checks a weak reference to alive_ before touching
  // any member; without that check a late call would use a destroyed object.
  auto connector = factory_(gateway, [this, alive] {
    if (alive.expired()) return;
    connector_.reset();
    stream_.add(nullptr);
  });
  std::string firmware;
  try {
    // Both steps must succeed before any member changes. A USB communication exception becomes an
    // error result and leaves connector_ and selectedGateway_ as they were after the close; other
    // exception types pass to the caller.
    co_await connector->open();
    firmware = co_await UsbGatewayDirectCommunication::readFirmwareVersion(connector);
  } catch (const UsbDeviceCommunicationException&) {
    co_return R::error(DeviceCommunicationError::fromCurrent());
  }
  selectedGateway_ = gateway.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, firmware);
  connector_ = connector;
  stream_.add(connector_);
  co_return R::success(std::move(connector));
}

QCoro::Task<void> UsbDeviceConnectorHandler::close() {
  if (scannerHandler_) scannerHandler_->stopScanningAddresses();
  // The local copy keeps the connector alive during the await, even if the closed callback resets
  // connector_ meanwhile.
  if (auto connector = connector_) co_await connector->close();
  stream_.add(connector_);
}

QCoro::Task<void> UsbDeviceConnectorHandler::switchGateway() {
  co_await close();
  selectedGateway_.reset();
}

void UsbDeviceConnectorHandlerConfigurationExtension::addUsbDeviceConnectorHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<UsbDeviceConnectorHandler>([](ioc::ServiceProvider& locator) {
    auto deviceProfiles = locator.get<DeviceProfileRepository>();
    auto connectionState = locator.get<ConnectionStateListener>();
    auto operationStatus = locator.get<OperationStatusTracker>();
    auto uiProfiles = locator.get<UiProfileRepository>();
    auto factory = [=](UsbGateway gateway, std::function<void()> onClosed) {
      return std::make_shared<UsbDeviceConnector>(std::make_shared<YknSerialChannelWrapper>(std::move(gateway)),
                                                  UsbDeviceConnector::Dependencies{deviceProfiles, uiProfiles,
                                                                                   connectionState, operationStatus},
                                                  std::move(onClosed));
    };
    return std::make_shared<UsbDeviceConnectorHandler>(factory, locator.get<QvBusScannerHandler>());
  });
}

void QvBusAddresserHandlerExtension::addQvBusAddresserHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<QvBusAddresserHandler>([](ioc::ServiceProvider& locator) {
    return std::make_shared<QvBusAddresserHandlerImpl>(std::make_shared<DebugSettingsBusSpeed>(locator.get<settings::DebugSettingsService>()),
                                                       locator.get<UsbDeviceConnectorHandler>());
  });
}

}  // namespace halvex::usb
