/*
 * Takes a serial USB gateway from opening to a usable device object. After open(), setQvDevice()
 * chooses the address, and connect() sets the speed, identifies the device, loads its profiles,
 * determines the physical channel and reads the metadata through a provisional device. All
 * requests go through one client on one serial wrapper, so the line speed is shared state that
 * each user must leave as the next one expects it. readFirmwareVersion() queries at another speed
 * and therefore switches the line back before it returns.
 */
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"

#include <cstdio>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/kpl_device_categories.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_readers.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {
std::string baudText(BaudRate rate) { return std::to_string(static_cast<int>(rate)); }
}  // namespace

// Members are initialised in the order of their declaration, so wrapper_ must be declared before
// link_, and link_ before client_. The link has to use the member, since the parameter of similar
// name has already been moved from.
UsbDeviceConnector::UsbDeviceConnector(std::shared_ptr<YknSerialChannelWrapper> wrapper, Dependencies dependencies,
                                       std::function<void()> onClosed)
    : wrapper_(std::move(wrapper)),
      link_(std::make_shared<YknSerialChannelLink>(wrapper_)),
      client_(YknWiredQvBusClient::create(link_)),
      d_(std::move(dependencies)),
      onClosed_(std::move(onClosed)),
      logger_(logging::LoggerFactoryInstance::getLogger<UsbDeviceConnector>()) {}

QCoro::Task<void> UsbDeviceConnector::open() {
  logger_->debug("UsbDeviceConnector open() invoked");
  co_await wrapper_->open(BaudRate::cbr_38400);
}

QCoro::Task<void> UsbDeviceConnector::close() {
  logger_->debug("UsbDeviceConnector close() invoked!");
  // Requests still queued for this gateway fail now rather than wait for a closed port.
  client_->dispose();
  // The callback runs only once the port has closed; if closing throws, it is not called.
  co_await wrapper_->close();
  if (onClosed_) onClosed_();
}

void UsbDeviceConnector::setQvDevice(std::optional<QvDevice> device) {
  // Passing no device clears the stored one but keeps the address mode last set.
  qvDevice_ = std::move(device);
  if (qvDevice_) setAddressMode(qvDevice_->addressMode);
}

// The serial number is read first, because it decides whether a version query is needed at all.
// The two results differ: a device with a category has no version, any other carries the version
// its profile name came from.
QCoro::Task<UsbDeviceInformation> UsbDeviceConnector::readDeviceInformation() {
  QvSerialNumberReader serialReader(client_);
  auto serialNumber = co_await serialReader.read(addressMode_);
  logger_->info("Serial number: {Serial} - familyCategory: {FamilyCategory}, deviceFamily: {DeviceFamily}",
                {serialNumber.representationLong(), std::to_string(serialNumber.familyCategory()),
                 std::to_string(serialNumber.familyGroup())});
  // The category already names the profile, so the version query is skipped and the version stays
  // empty.
  if (auto category = KplDeviceCategories::getCategory(serialNumber)) {
    logger_->debug("KPL device detected. Device profile name: {Profile}, UI profile name: {Profile}",
                   {category->deviceProfile, category->deviceProfile});
    co_return UsbDeviceInformation{category->deviceProfile, std::nullopt};
  }
  DatapoolDeviceVersionReader versionReader(client_);
  auto version = co_await versionReader.read(addressMode_);
  co_return UsbDeviceInformation{version.profileName(), version};
}

// Decides from address and speed where they suffice, then from the profile, and touches the bus
// only if a property tells the two channels apart.
QCoro::Task<PhysicalChannel> UsbDeviceConnector::detectPhysicalChannel(std::shared_ptr<QvBatchPropertyReader> reader,
                                                                       DeviceProfilePtr profile, AddressMode addressMode,
                                                                       BaudRate baudRate) {
  static const auto logger = logging::LoggerFactoryInstance::getLoggerByName("GetUsbDevicePhysicalConnection");
  PhysicalChannel channel = PhysicalChannel::servicePlug;
  if (addressMode == AddressMode::pp && baudRate == BaudRate::cbr_38400) {
    channel = PhysicalChannel::servicePlug;
  } else if (!KplDeviceCategories::isKplDeviceProfile(profile->name())) {
    // This holds for the point-to-point address as well when the speed is not 38400 baud.
    channel = PhysicalChannel::r4;
  } else {
    // Looks for the first property that is available through the service plug but not through r4,
    // as only such a property can distinguish the two.
    std::optional<DeviceProperty> probe;
    for (const auto& p : profile->properties())
      if (p.getQvBusAccessMode(PhysicalChannel::servicePlug) != AccessMode::notAvailable &&
          p.getQvBusAccessMode(PhysicalChannel::r4) == AccessMode::notAvailable) {
        probe = p;
        break;
      }
    if (probe) {
      logger->info("Physical Connection detection is executed via probing datapoint {Name}", {probe->name});
      std::vector<DeviceProperty> probing{*probe};
      co_await reader->read(std::move(probing));
      channel = PhysicalChannel::servicePlug;
    } else {
      // Without such a property the address decides: point-to-point means the service plug, any
      // other address r4.
      channel = addressMode == AddressMode::pp ? PhysicalChannel::servicePlug : PhysicalChannel::r4;
    }
  }
  std::vector<std::string> args{toString(addressMode), baudText(baudRate), halvex::nameOf(channel)};
  logger->info("Physical Connection on {AddressMode} with {BaudRate} baudRate is {Channel}", std::move(args));
  co_return channel;
}

QCoro::Task<HalvexDevicePtr> UsbDeviceConnector::connect() {
  // Keeps the connector alive across the suspensions below. The connector must be owned by a
  // shared_ptr, or shared_from_this() throws.
  auto self = shared_from_this();
  if (d_.connectionState) d_.connectionState->onConnectionStateChanged(ConnectionState::connected);
  // The device is read at the speed the scan found it at: a scan stopped by the tap on it may
  // have left the line at the speed of its next step.
  if (qvDevice_ && qvDevice_->addressMode == addressMode_ && wrapper_->baudRate() != qvDevice_->baudRate)
    co_await wrapper_->change(qvDevice_->baudRate);
  // Both stay empty when the handler below swallows an unknown command, and the check after it
  // turns that into the missing-profile error.
  std::optional<UsbDeviceInformation> information;
  DeviceProfilePtr profile;
  try {
    information = co_await readDeviceInformation();
    profile = co_await d_.deviceProfiles->load(information->deviceProfileName);
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    // A device that does not know an identification command has no profile of ours.
    if (e.errorCode() != QvErrorCode::unknownCommand) throw;
  }
  if (!information || !profile) {
    logger_->error("Device profile {Name} could not be loaded", {information ? information->deviceProfileName : "null"});
    throw NoMatchingDeviceProfileException();
  }
  const auto uiProfile = co_await d_.uiProfiles->load(profile, information->deviceProfileName);
  // Taken after the possible speed change above, so that the probe reader and both device objects
  // work with the speed the line really has.
  const auto baud = wrapper_->baudRate();
  // The callback is handed to the device, which may outlive the connector. A weak pointer keeps
  // the device from extending the connector's life, and a call after its end does nothing.
  std::weak_ptr<UsbDeviceConnector> weak = self;
  UsbHalvexDevice::Links links;
  // Captures the tracker itself rather than this, so the check does not depend on the connector.
  // Without a tracker the link stays unset.
  if (d_.operationStatus) links.isCancelled = [tracker = d_.operationStatus] { return tracker->isCancelled(); };
  links.onAddressModeChanged = [weak](AddressMode mode) {
    if (auto connector = weak.lock()) connector->setAddressMode(mode);
  };
  // Stands in for the serial number until the metadata has been read through the provisional
  // device.
  const auto unknownSerial = SerialNumber::unknown();
  auto provisionalMetadata = std::make_shared<UsbDeviceMetadata>("", unknownSerial, true, profile->deviceProfileOrigin(),
                                                                 information->deviceVersion);
  auto probeReader = std::make_shared<QvBatchPropertyReader>(
      client_, addressMode_, unknownSerial,
      QvBatchPropertyReader::Options{baud, uiProfile.qvLoginSupport(), links.isCancelled, {}, nullptr});
  // Must come before any device is built, because the device takes its channel in the constructor.
  const auto channel = co_await detectPhysicalChannel(probeReader, profile, addressMode_, baud);
  // Exists so that the metadata reader has a device to read through; it is dropped when this
  // method ends.
  auto provisional = std::make_shared<UsbHalvexDevice>(addressMode_, baud, profile, client_, channel, uiProfile,
                                                       provisionalMetadata, links);
  auto read = co_await DeviceMetadataReader::read(provisional);
  auto metadata = std::make_shared<UsbDeviceMetadata>(read->deviceType(), read->serialNumber(), true,
                                                      profile->deviceProfileOrigin(), information->deviceVersion,
                                                      read->firmwareVersion(), read->nfcChipIdentification(),
                                                      read->nfcSecurityIdentificationCode());
  // A new object is built around the metadata just read, with the same client, channel, profiles
  // and links as the provisional one.
  co_return std::make_shared<UsbHalvexDevice>(addressMode_, baud, profile, client_, channel, uiProfile, metadata, links);
}

QCoro::Task<std::string> UsbGatewayDirectCommunication::readFirmwareVersion(std::shared_ptr<UsbDeviceConnector> connector) {
  auto wrapper = connector->wrapper();
  co_await wrapper->change(BaudRate::cbr_1200, false);
  auto request = QvRequestFactory::createRequest(AddressMode::pp, {0, 0}, PredefinedQvOperations::getFirmware());
  std::optional<QvResponse> answer;
  // A failure is kept here and thrown later, because the line must be restored first and C++ does
  // not allow co_await inside a catch handler.
  std::exception_ptr failure;
  try {
    answer = co_await connector->client()->invoke(request, 1);
  } catch (const ConnectionToDeviceLostException&) {
    // no answer: the version is unknown, the link is restored all the same
  } catch (const InvalidCrcException&) {
    // a garbled answer (two talkers at PP): the version is unknown as well
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    // An error answer (a device at PP that does not know the query) leaves the version unknown
    // too; any other failure of the line is the opening's failure.
    if (!e.errorCode()) failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // Speed and line mode go back to the device side whatever the gateway answered.
  try {
    co_await wrapper->change(BaudRate::cbr_38400, true);
  } catch (...) {
    // An earlier failure takes precedence: the one from restoring is thrown only if the query
    // itself left none.
    if (!failure) throw;
  }
  if (failure) std::rethrow_exception(failure);
  if (!answer) co_return "N/A";
  const auto data = answer->data;
  // The size is tested first, so a short or empty answer is never indexed. Five bytes are needed:
  // the 0x21 marker, two single-byte numbers and one two-byte number.
  if (data.size() < 5 || data[0] != 0x21) co_return "N/A";
  char text[32];
  // The last number is sent high byte first. The bytes 0x21, 3, 7, 0x01, 0x2C give (1 << 8) | 44 =
  // 300 and the text "03.07-0300". The widths are minimums, so larger numbers are printed in full.
  std::snprintf(text, sizeof text, "%02u.%02u-%04u", unsigned(data[1]), unsigned(data[2]), unsigned((data[3] << 8) | data[4]));
  co_return std::string(text);
}

}  // namespace halvex::usb
