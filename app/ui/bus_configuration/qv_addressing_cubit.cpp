/*
 * Keeps the sixteen rows of the QV addressing table and runs the bus work that fills and applies
 * them. Devices enter the table through the on-event scan, through the address scan with PPX
 * assignment, or by typing; onSetAddress() then writes the addresses row by row and has
 * performSanityCheck() test the outcome. Row changes are published through update(), so a listener
 * sees the progress of a run. The runs are coroutines that hold a shared pointer to the cubit and
 * look at isClosed() after waiting, since it may have been closed meanwhile. The on-event scan
 * must have ended before the address scan uses the line.
 */
#include "ui/bus_configuration/qv_addressing_cubit.h"

#include <algorithm>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/device/device_services.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"
#include "ui/bus_configuration/bounded_bus_operation.h"

namespace halvex::ui {

using Status = QvConfigurationItemStatus;

// canBeAddressUpToQv16 has three values: "null" means the capability has not been read, which is
// different from "false".
std::string QvAddressingItem::toString() const {
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  return "QvAddressingItem(index: " + std::to_string(index) + ", serialNumberString: " + serialNumberString +
         ", deviceType: " + deviceType + ", addressMode: " + usb::toString(addressMode) +
         ", isAddressModeUnique: " + flag(isAddressModeUnique) + ", status: " + ui::toString(status) +
         ", canBeAddressUpToQv16: " + (canBeAddressUpToQv16 ? flag(*canBeAddressUpToQv16) : std::string("null")) +
         ", wasMoved: " + flag(wasMoved) + ")";
}

QvAddressingState QvAddressingState::initial() {
  QvAddressingState s;
  s.items = qvBusRows<QvAddressingItem>();
  return s;
}

// A row counts as unsaved when its serial number is valid and its status is anything but success,
// so failed and merely detected rows count too. A half-typed number does not count here;
// hasInvalidSerialNumber() reports it.
bool QvAddressingState::hasUnsavedChanges() const {
  if (hasAddressedAllDevices) return false;
  return std::any_of(items.begin(), items.end(),
                     [](const QvAddressingItem& i) { return i.isSerialNumberValid() && i.status != Status::success; });
}

bool QvAddressingState::hasInvalidSerialNumber() const {
  return std::any_of(items.begin(), items.end(), [](const QvAddressingItem& i) {
    return !i.serialNumberString.empty() && !i.isSerialNumberValid();
  });
}

namespace {

// Connects to the device at the given address and reads the capability from its UI profile. The
// connector is shared, so its address mode stays changed after the call.
QCoro::Task<AddressCapability> readCapabilityThroughDeviceServices(std::shared_ptr<usb::UsbDeviceConnector> connector,
                                                                   usb::AddressMode address) {
  connector->setAddressMode(address);
  auto services = DeviceServices::withConnector(connector);
  auto connecting = services.connectToDevice();
  auto connected = co_await std::move(connecting);
  if (connected.isError()) {
    // A lost device is kept apart from other failures because performSanityCheck() marks the first
    // as unknown and gives the second its earlier status back.
    co_return connected.errorResponse()->is<usb::ConnectionToDeviceLostException>() ? AddressCapability::deviceLost
                                                                                      : AddressCapability::failed;
  }
  // The connection is closed before the profile is looked at, so every path after a successful
  // connect has released it. The device object stays valid because connected still holds it.
  auto disconnecting = services.disconnectFromDevice();
  co_await std::move(disconnecting);
  const auto& device = *connected.successResponse();
  for (const auto& parameter : device->uiProfile().parameters()) {
    if (parameter.name != "DeviceQvAddress") continue;
    // Nine options still mean eight addresses, ten mean sixteen. A parameter without enum values,
    // or a profile without the parameter, also counts as eight, the more restrictive answer.
    const bool sixteen = parameter.enumValues && parameter.enumValues->size() > 9;
    co_return sixteen ? AddressCapability::sixteenAddresses : AddressCapability::eightAddresses;
  }
  co_return AddressCapability::eightAddresses;
}

// Picks the rows the sanity check rejected. An unread capability does not match, because an empty
// optional never equals false.
bool needsChange(const QvAddressingItem& item) {
  return item.addressNumber() > 8 && item.canBeAddressUpToQv16 == false && item.status == Status::error;
}

}  // namespace

AddressCapabilityReader deviceServicesCapabilityReader() { return readCapabilityThroughDeviceServices; }

std::shared_ptr<QvAddressingCubit> QvAddressingCubit::create(AddressConflictQuestion question,
                                                             std::shared_ptr<usb::UsbDeviceConnector> connector,
                                                             Dependencies dependencies) {
  auto cubit = std::make_shared<QvAddressingCubit>(std::move(question), std::move(connector), std::move(dependencies));
  // Listening can't start in the constructor: weak_from_this() yields an empty pointer until
  // make_shared has finished.
  cubit->listenToAddressButtons();
  return cubit;
}

// The connector must not be null, as the addresser is built from it here. That call uses the
// member, not the parameter, which has already been moved from; connector_ therefore has to stay
// declared before addresser_.
QvAddressingCubit::QvAddressingCubit(AddressConflictQuestion question, std::shared_ptr<usb::UsbDeviceConnector> connector,
                                     Dependencies dependencies)
    : QvBusRunCubit(QvAddressingState::initial()),
      question_(std::move(question)),
      connector_(std::move(connector)),
      d_(std::move(dependencies)),
      addresser_(connector_->buildQvBusAddresser()),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("QvAddressingCubit")) {
  // A caller may leave the capability reader empty and gets the one based on DeviceServices. The
  // two handlers have no such fallback.
  if (!d_.capability) d_.capability = deviceServicesCapabilityReader();
}

void QvAddressingCubit::listenToAddressButtons() {
  // The scan callback holds a weak pointer, so a scan that is still listening does not keep the
  // cubit alive. Exceptions handed to the other callback are dropped.
  std::weak_ptr<QvAddressingCubit> weak = weak_from_this();
  fireAndForget(d_.scannerHandler->scanOnEventSerial(
      connector_->buildQvBusScanner(), [](std::exception_ptr) {},
      [weak](const usb::QvDevice& device) {
        if (auto self = weak.lock()) self->onQvDeviceDetected(device);
      }));
}

void QvAddressingCubit::onQvDeviceDetected(const usb::QvDevice& device) {
  if (isClosed()) return;
  auto items = state().items;
  // A device may be reported more than once; one whose serial number is already in the table,
  // found or typed, is ignored.
  if (std::any_of(items.begin(), items.end(),
                  [&](const QvAddressingItem& i) { return i.serialNumberString == device.serialNumber; }))
    return;
  for (auto& item : items) {
    // The first row without a serial number takes the device, whatever address that row has. Rows
    // with a bus collision look empty but their address is in use, so they are passed over. With
    // no free row left, the device is not added.
    if (!item.serialNumberString.empty() || item.status == Status::busCollision) continue;
    logger_->debug("Adding device with serial number " + device.serialNumber + " to free slot " +
                   usb::toString(item.addressMode));
    item.serialNumberString = device.serialNumber;
    item.deviceType = device.name;
    item.status = Status::detected;
    break;
  }
  update([&](QvAddressingState& s) { s.items = items; });
}

QCoro::Task<void> QvAddressingCubit::onAutoPreAddressing() {
  auto self = shared_from_this();
  d_.scannerHandler->stopScanningOnEvent();
  // Pre-addressing starts from an empty table: typed numbers, changed addresses and earlier
  // results are dropped, and each row is back on its own address.
  auto fresh = QvAddressingState::initial();
  fresh.isProcessing = true;
  emitState(fresh);
  // The address scan below must not meet the on-event step's reads on the line.
  co_await d_.scannerHandler->scanEnded();
  if (isClosed()) co_return;
  co_await scanBusForQvDevices();
  // The PPX step follows only if the run is still marked as processing after the scan. It relies
  // on the scan to know which addresses are taken.
  if (state().isProcessing && !isClosed()) {
    co_await setQvAddressForPpxEnabledDevices();
    update([](QvAddressingState& s) { s.isProcessing = false; });
  }
  // Listening was stopped at the start of the run, so it has to be started again, also when the
  // run ended early.
  if (!isClosed()) listenToAddressButtons();
}

// Asks the sixteen addresses one after the other and writes the answers into the rows. Serial
// numbers are not cleared here, so the caller must provide a fresh table; otherwise a row could
// end up empty in status but still hold an old number.
QCoro::Task<void> QvAddressingCubit::scanBusForQvDevices() {
  auto self = shared_from_this();
  for (int i = 0; i < 16; ++i) {
    if (!mayGoOn()) co_return;
    updateItem(i, [](QvAddressingItem& item) { item.status = Status::loading; });
    const auto address = state().items[size_t(i)].addressMode;
    auto reading = d_.addresserHandler->getDevice(address, addresser_);
    auto found = co_await boundedBusOperation(std::move(reading), d_.operationTimeout);
    if (isClosed()) co_return;
    updateItem(i, [&](QvAddressingItem& item) {
      // Empty is the starting value and remains for no result, for a success without a device and
      // for errors other than a collision.
      item.status = Status::empty;
      if (!found) return;
      if (found->isSuccess() && found->successResponse()->has_value()) {
        const auto& device = **found->successResponse();
        item.serialNumberString = device.serialNumber;
        item.deviceType = device.name;
        item.status = Status::detected;
      } else if (found->isError() && found->errorResponse()->is<usb::BusCollisionException>()) {
        item.status = Status::busCollision;
        logger_->debug("Bus collision detected at address " + usb::toString(address));
      }
    });
  }
}

// Gives the free addresses to the devices waiting at PPX, one per row. If the scan found devices
// on QV1 and QV3, the first waiting device gets QV2 and the next one QV4. After an error the row
// is marked and the loop tries the next free address.
QCoro::Task<void> QvAddressingCubit::setQvAddressForPpxEnabledDevices() {
  auto self = shared_from_this();
  for (int i = 0; i < 16; ++i) {
    if (!mayGoOn()) co_return;
    const auto row = state().items[size_t(i)];
    if (!row.serialNumberString.empty() || row.status == Status::busCollision) continue;
    updateItem(i, [](QvAddressingItem& item) { item.status = Status::loading; });
    auto setting = d_.addresserHandler->setNextPPXAddress(row.addressMode, addresser_);
    auto result = co_await boundedBusOperation(std::move(setting), d_.operationTimeout);
    if (isClosed()) co_return;
    if (result && result->isSuccess() && result->successResponse()->has_value()) {
      const auto device = **result->successResponse();
      updateItem(i, [&](QvAddressingItem& item) {
        item.serialNumberString = device.serialNumber;
        item.deviceType = device.name;
        item.status = Status::success;
      });
    } else if (result && result->isSuccess()) {
      // Nobody waits at PPX any more.
      updateItem(i, [](QvAddressingItem& item) { item.status = Status::empty; });
      co_return;
    } else {
      updateItem(i, [](QvAddressingItem& item) { item.status = Status::error; });
    }
  }
}

// Frees the address by de-addressing its present holder and then sets it for the new device. The
// order matters, because the address is refused while it is occupied. Without a question to ask,
// or without the holder's serial number, nothing on the bus is touched and the row becomes an
// error.
QCoro::Task<QvConfigurationItemStatus> QvAddressingCubit::resolveOccupiedAddress(usb::AddressMode address,
                                                                                 SerialNumber serial,
                                                                                 std::optional<SerialNumber> occupying) {
  auto self = shared_from_this();
  if (!question_ || !occupying) co_return Status::error;
  auto asking = question_(address);
  const bool deAddressFirst = co_await std::move(asking);
  if (!deAddressFirst || isClosed()) co_return Status::error;
  auto resetting = d_.addresserHandler->deAddress(addresser_, *occupying);
  auto reset = co_await boundedBusOperation(std::move(resetting), d_.operationTimeout);
  if (!reset || reset->isError() || isClosed()) co_return Status::error;
  auto setting = d_.addresserHandler->setAddress(address, addresser_, serial);
  auto set = co_await boundedBusOperation(std::move(setting), d_.operationTimeout);
  co_return set && set->isSuccess() ? Status::success : Status::error;
}

QCoro::Task<void> QvAddressingCubit::onSetAddress() {
  auto self = shared_from_this();
  update([](QvAddressingState& s) {
    s.isProcessing = true;
    for (auto& item : s.items) {
      // Results of an earlier run go back to detected, so all rows with a valid number are written
      // again. The capability is cleared as well, or an old reading could make needsChange() pick
      // a row that this run did not check.
      if (item.status == Status::success || item.status == Status::error) item.status = Status::detected;
      item.canBeAddressUpToQv16.reset();
      item.wasMoved = false;
    }
  });
  for (int i = 0; i < 16; ++i) {
    if (!mayGoOn()) co_return;
    const auto row = state().items[size_t(i)];
    const auto serial = row.serialNumber();
    // Free rows and rows with an unreadable number are skipped and keep their status.
    if (!serial) continue;
    updateItem(i, [](QvAddressingItem& item) { item.status = Status::loading; });
    auto setting = d_.addresserHandler->setAddress(row.addressMode, addresser_, *serial);
    auto result = co_await boundedBusOperation(std::move(setting), d_.operationTimeout);
    if (isClosed()) co_return;
    if (result && result->isError() && result->errorResponse()->is<usb::ConnectionToUsbGatewayLostException>()) {
      // The gateway is gone: the run ends here and is not recorded as done, so nothing claims
      // that the rows not reached were addressed.
      updateItem(i, [](QvAddressingItem& item) { item.status = Status::error; });
      update([](QvAddressingState& s) { s.isProcessing = false; });
      co_return;
    }
    // Without a value the row keeps its device type; an empty string erases it. A device that did
    // not answer loses its type, while a plain error leaves it in place.
    std::optional<std::string> deviceType;
    Status status = Status::error;
    if (!result || (result->isError() && result->errorResponse()->is<usb::ConnectionToDeviceLostException>())) {
      deviceType = std::string();
      status = Status::unknown;
    } else if (result->isSuccess()) {
      deviceType = result->successResponse()->name;
      status = Status::success;
    } else if (result->errorResponse()->is<usb::QvAddressAlreadyOccupiedException>()) {
      // The cast relies on the is<>() test in the condition above and must stay behind it.
      const auto& occupied =
          static_cast<const usb::QvAddressAlreadyOccupiedException&>(result->errorResponse()->exception());
      auto resolving = resolveOccupiedAddress(row.addressMode, *serial, occupied.serialNumber());
      status = co_await std::move(resolving);
      if (isClosed()) co_return;
    }
    updateItem(i, [&](QvAddressingItem& item) {
      if (deviceType) item.deviceType = *deviceType;
      item.status = status;
    });
  }
  co_await performSanityCheck();
  if (isClosed()) co_return;
  update([](QvAddressingState& s) {
    s.isProcessing = false;
    // Rows without a valid serial number don't stand in the way. One row that the sanity check
    // turned into an error is enough to keep this false, so the table stays editable for another
    // attempt.
    s.hasAddressedAllDevices = std::all_of(s.items.begin(), s.items.end(), [](const QvAddressingItem& item) {
      return !item.isSerialNumberValid() || item.status == Status::success;
    });
  });
}

QCoro::Task<void> QvAddressingCubit::performSanityCheck() {
  auto self = shared_from_this();
  const auto& items = state().items;
  // Addresses up to 8 suit both kinds of device, so the reading is skipped when no valid row lies
  // above 8.
  if (!std::any_of(items.begin(), items.end(),
                   [](const QvAddressingItem& i) { return i.isSerialNumberValid() && i.addressNumber() > 8; }))
    co_return;
  update([](QvAddressingState& s) { s.isDoingSanityCheck = true; });
  int eightOnly = 0;
  bool changesNeeded = false;
  for (int i = 0; i < 16; ++i) {
    // This loop looks at isClosed() and not at mayGoOn(); the footer disables its cancel button
    // while isDoingSanityCheck is set.
    if (isClosed()) co_return;
    // A copy taken before the row turns to loading, so its earlier status can be put back after
    // the reading.
    const auto row = state().items[size_t(i)];
    if (!isInspectedBySanityCheck(row.status)) continue;
    updateItem(i, [](QvAddressingItem& item) { item.status = Status::loading; });
    auto reading = d_.capability(connector_, row.addressMode);
    auto capability = co_await boundedBusOperation(std::move(reading), d_.operationTimeout);
    if (isClosed()) co_return;
    if (!capability || *capability == AddressCapability::deviceLost) {
      updateItem(i, [](QvAddressingItem& item) { item.status = Status::unknown; });
      continue;
    }
    if (*capability == AddressCapability::failed) {
      updateItem(i, [&](QvAddressingItem& item) { item.status = row.status; });
      continue;
    }
    const bool sixteen = *capability == AddressCapability::sixteenAddresses;
    // An eight-address device on QV12 becomes an error, while the same device on QV5 keeps its
    // status. Both are counted in eightOnly.
    const bool tooHigh = row.addressNumber() > 8 && !sixteen;
    if (tooHigh) changesNeeded = true;
    updateItem(i, [&](QvAddressingItem& item) {
      item.status = tooHigh ? Status::error : row.status;
      item.canBeAddressUpToQv16 = sixteen;
    });
    if (!sixteen) ++eightOnly;
  }
  // Nine such devices can't share the addresses 1 to 8, so moving them would not help. This case
  // is therefore tested before the offer to change addresses.
  if (eightOnly > 8) {
    update([](QvAddressingState& s) {
      s.isDoingSanityCheck = false;
      s.showTooManyDevicesError = true;
    });
    // The flag is set for one published state and taken down at once, so later states don't open
    // the dialog again. The warning below works the same way.
    update([](QvAddressingState& s) { s.showTooManyDevicesError = false; });
  } else if (changesNeeded) {
    update([](QvAddressingState& s) {
      s.isDoingSanityCheck = false;
      s.showAddressChangesNeededWarning = true;
    });
    update([](QvAddressingState& s) { s.showAddressChangesNeededWarning = false; });
  } else {
    update([](QvAddressingState& s) { s.isDoingSanityCheck = false; });
  }
}

// Moves eight-address devices from high rows to low ones, in the table only; the addresses are
// written by the next onSetAddress(). Say QV1 to QV7 hold sixteen-address devices, QV8 is free,
// and QV12 and QV13 hold eight-address ones. The first pass moves the device of QV12 to QV8 and
// finds no room for that of QV13. The second pass swaps the latter with the device of QV1.
void QvAddressingCubit::onChangeAddressesAutomatically() {
  auto items = state().items;
  auto lowRow = [&](const std::function<bool(const QvAddressingItem&)>& fits) -> QvAddressingItem* {
    for (auto& item : items)
      if (item.addressNumber() < 9 && fits(item)) return &item;
    return nullptr;
  };
  bool outOfFreeRows = false;
  for (auto& row : items) {
    if (!needsChange(row)) continue;
    // A row whose device did not answer counts as free, and its serial number is replaced.
    auto* free = lowRow([](const QvAddressingItem& i) { return i.status == Status::empty || i.status == Status::unknown; });
    if (!free) {
      outOfFreeRows = true;
      break;
    }
    free->serialNumberString = row.serialNumberString;
    free->deviceType = row.deviceType;
    free->status = Status::detected;
    free->canBeAddressUpToQv16 = false;
    free->wasMoved = true;
    row.serialNumberString.clear();
    row.deviceType.clear();
    row.status = Status::empty;
    row.canBeAddressUpToQv16.reset();
    row.wasMoved = false;
  }
  update([&](QvAddressingState& s) { s.items = items; });
  if (!outOfFreeRows) return;
  for (auto& row : items) {
    if (!needsChange(row)) continue;
    // Only a device known to take sixteen addresses may go up. After the swap the low row holds
    // false, so it can't be chosen again, and devices moved by the first pass are left alone for
    // the same reason.
    auto* partner = lowRow([](const QvAddressingItem& i) { return i.canBeAddressUpToQv16 == true; });
    if (!partner) break;
    std::swap(partner->serialNumberString, row.serialNumberString);
    std::swap(partner->deviceType, row.deviceType);
    std::swap(partner->canBeAddressUpToQv16, row.canBeAddressUpToQv16);
    partner->status = row.status = Status::detected;
    partner->wasMoved = row.wasMoved = true;
  }
  update([&](QvAddressingState& s) { s.items = items; });
}

void QvAddressingCubit::onAddressChanged(int index, usb::AddressMode address) {
  update([&](QvAddressingState& s) {
    s.items[size_t(index)].addressMode = address;
    // All rows are judged again, because one change can create a clash in one place and end
    // another. Free rows count too: setting row 3 to QV5 marks both it and the row already on QV5.
    for (auto& item : s.items)
      item.isAddressModeUnique = std::count_if(s.items.begin(), s.items.end(), [&](const QvAddressingItem& other) {
                                   return other.addressMode == item.addressMode;
                                 }) == 1;
  });
}

void QvAddressingCubit::onSerialNumberChanged(int index, const std::string& text) {
  updateItem(index, [&](QvAddressingItem& item) {
    item.serialNumberString = text;
    // Type and status belonged to the previous number and say nothing about the new one.
    item.deviceType.clear();
    item.status = Status::empty;
  });
}

// Just sets the flag and does not stop a bus operation under way. The row loops ask mayGoOn()
// before they begin the next row.
void QvAddressingCubit::onCancel() {
  update([](QvAddressingState& s) { s.isCancelling = true; });
}

void QvAddressingCubit::close() {
  // Makes a second call harmless. Runs still waiting on the bus find the cubit closed when they
  // resume.
  if (isClosed()) return;
  d_.scannerHandler->stopScanningOnEvent();
  SafeCubit::close();
}

}  // namespace halvex::ui
