#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/usb/communication_module/communication_module_configurator.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner.h"
#include "device_communication/connectivity/usb/usb_device/qv_batch_property_reader.h"
#include "application/device_connection/connection_holders.h"
#include "device_communication/device/halvex_device.h"
#include "application/repositories/device_profile_repository.h"
#include "application/profiles/ui_profile/ui_profile_repository.h"

namespace halvex::usb {

// What identifies the device on the selected address: its profile name and, unless it is a
// configurable actuator, its data-layout version.
struct UsbDeviceInformation {
  std::string deviceProfileName;
  std::optional<DeviceVersion> deviceVersion;
};

// One open USB link: the gateway's serial channel, the bus client on it and the bus device the
// user selected. Connects that device for DeviceServices and builds the line-management tools.
class UsbDeviceConnector final : public DeviceConnector, public std::enable_shared_from_this<UsbDeviceConnector> {
public:
  struct Dependencies {
    std::shared_ptr<DeviceProfileRepository> deviceProfiles;
    std::shared_ptr<UiProfileRepository> uiProfiles;
    std::shared_ptr<ConnectionStateListener> connectionState;
    std::shared_ptr<OperationStatusTracker> operationStatus;  // may be null: no cancellation
  };
  UsbDeviceConnector(std::shared_ptr<YknSerialChannelWrapper> wrapper, Dependencies dependencies,
                     std::function<void()> onClosed);

  QCoro::Task<void> open();
  QCoro::Task<void> close();

  QCoro::Task<HalvexDevicePtr> connect() override;
  QCoro::Task<void> disconnect() override { co_return; }
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override { co_return error; }
  HalvexDeviceTransferType transferType() const override { return HalvexDeviceTransferType::wired; }
  QCoro::Task<void> onAfterRead() override { co_return; }
  QCoro::Task<void> onAfterWrite(bool) override { co_return; }

  void setQvDevice(std::optional<QvDevice> device);
  void setAddressMode(AddressMode addressMode) { addressMode_ = addressMode; }
  AddressMode addressMode() const { return addressMode_; }
  const std::optional<QvDevice>& qvDevice() const { return qvDevice_; }

  std::shared_ptr<QvBusScannerImpl> buildQvBusScanner() const { return QvBusScannerImpl::create(link_, client_); }
  std::shared_ptr<QvBusAddresserImpl> buildQvBusAddresser() const {
    return std::make_shared<QvBusAddresserImpl>(client_, link_);
  }
  std::shared_ptr<CommunicationModuleConfiguratorImpl> buildCommunicationModuleConfigurator(AddressMode addressMode) const {
    return std::make_shared<CommunicationModuleConfiguratorImpl>(client_, addressMode);
  }

  const std::shared_ptr<YknSerialChannelWrapper>& wrapper() const { return wrapper_; }
  const std::shared_ptr<YknSerialChannelLink>& link() const { return link_; }
  const std::shared_ptr<YknWiredQvBusClient>& client() const { return client_; }
  bool isOpen() const { return wrapper_->isOpen(); }

  // The identification of the device at the connector's address.
  QCoro::Task<UsbDeviceInformation> readDeviceInformation();
  // Service plug or bus cable.
  static QCoro::Task<PhysicalChannel> detectPhysicalChannel(std::shared_ptr<QvBatchPropertyReader> reader,
                                                            DeviceProfilePtr profile, AddressMode addressMode,
                                                            BaudRate baudRate);

private:
  std::shared_ptr<YknSerialChannelWrapper> wrapper_;
  std::shared_ptr<YknSerialChannelLink> link_;
  std::shared_ptr<YknWiredQvBusClient> client_;
  Dependencies d_;
  std::function<void()> onClosed_;
  AddressMode addressMode_ = AddressMode::pp;
  std::optional<QvDevice> qvDevice_;
  logging::LoggerPtr logger_;
};

// A query to the gateway itself: its firmware version text, "N/A" when it does not answer.
namespace UsbGatewayDirectCommunication {
QCoro::Task<std::string> readFirmwareVersion(std::shared_ptr<UsbDeviceConnector> connector);
}

}  // namespace halvex::usb
