#pragma once
#include <memory>
#include <optional>

#include "shared/results/result.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "device_communication/connectivity/usb/usb_gateway.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::usb {

// Holds the one open USB connector of the application and the gateway it was opened for.
class UsbDeviceConnectorHandler : public UsbConnectionCloser {
public:
  using ConnectorFactory = std::function<std::shared_ptr<UsbDeviceConnector>(UsbGateway, std::function<void()> onClosed)>;
  UsbDeviceConnectorHandler(ConnectorFactory factory, std::shared_ptr<QvBusScannerHandler> scannerHandler);

  // Closes the open connector, opens one for the gateway and reads the gateway's firmware version.
  QCoro::Task<Result<std::shared_ptr<UsbDeviceConnector>, DeviceCommunicationError>> build(UsbGateway gateway);
  QCoro::Task<void> close() override;
  // Closes and forgets the gateway, so that the discovery starts over.
  QCoro::Task<void> switchGateway();
  bool isOpen() const { return connector_ && connector_->isOpen(); }
  const std::shared_ptr<UsbDeviceConnector>& deviceConnector() const { return connector_; }
  const std::optional<UsbGateway>& selectedGateway() const { return selectedGateway_; }
  Stream<std::shared_ptr<UsbDeviceConnector>> deviceConnectorStream() const { return stream_.stream(); }

private:
  ConnectorFactory factory_;
  std::shared_ptr<QvBusScannerHandler> scannerHandler_;
  std::shared_ptr<UsbDeviceConnector> connector_;
  std::optional<UsbGateway> selectedGateway_;
  BroadcastSubject<std::shared_ptr<UsbDeviceConnector>> stream_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace UsbDeviceConnectorHandlerConfigurationExtension {
void addUsbDeviceConnectorHandler(ioc::ServiceCollection& services);
}
namespace QvBusAddresserHandlerExtension {
void addQvBusAddresserHandler(ioc::ServiceCollection& services);
}

}  // namespace halvex::usb
