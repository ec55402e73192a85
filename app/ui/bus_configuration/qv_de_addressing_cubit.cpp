/*
 * Drives the de-addressing tab's state over the sixteen bus addresses. create starts a scan that
 * reads the addresses in turn and preselects the rows where a device answers; onDeAddress then
 * walks the rows and resets the selected devices one after another. Both runs publish their
 * progress through update and ask mayGoOn before a row, so a cancel takes hold between rows, not
 * within one. isProcessing marks a run under way and disables the button.
 */
#include "ui/bus_configuration/qv_de_addressing_cubit.h"

#include <algorithm>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/state_error.h"
#include "ui/bus_configuration/bounded_bus_operation.h"

namespace halvex::ui {

using Status = QvConfigurationItemStatus;

std::string QvDeAddressingItem::toString() const {
  return "QvDeAddressingItem(index: " + std::to_string(index) +
         ", serialNumber: " + (serialNumber ? serialNumber->representation() : std::string("null")) +
         ", deviceType: " + deviceType.value_or("null") + ", addressMode: " + usb::toString(addressMode) +
         ", isSelected: " + (isSelected ? "true" : "false") + ", status: " + ui::toString(status) + ")";
}

QvDeAddressingState QvDeAddressingState::initial() {
  QvDeAddressingState s;
  s.items = qvBusRows<QvDeAddressingItem>();
  return s;
}

bool QvDeAddressingState::isDeAddressButtonDisabled() const {
  if (isProcessing) return true;
  return std::none_of(items.begin(), items.end(), [](const QvDeAddressingItem& i) { return i.isSelected; });
}

// Three answers for the select-all box: of 16 rows, 0 selected gives false, 16 gives true and 5
// gives no value, the mixed state. An empty list gives false, as zero is tested first.
std::optional<bool> selectAllValueOf(const std::vector<QvDeAddressingItem>& items) {
  const auto selected = std::count_if(items.begin(), items.end(), [](const QvDeAddressingItem& i) { return i.isSelected; });
  if (selected == 0) return false;
  if (selected == static_cast<long>(items.size())) return true;
  return std::nullopt;
}

std::shared_ptr<QvDeAddressingCubit> QvDeAddressingCubit::create(std::shared_ptr<usb::UsbDeviceConnector> connector,
                                                                 Dependencies dependencies) {
  auto cubit = std::make_shared<QvDeAddressingCubit>(std::move(connector), std::move(dependencies));
  // Started here and not in the constructor, because the scan calls shared_from_this, which needs
  // a shared_ptr to own the cubit already.
  fireAndForget(cubit->scanBusForQvDevices());
  return cubit;
}

QvDeAddressingCubit::QvDeAddressingCubit(std::shared_ptr<usb::UsbDeviceConnector> connector, Dependencies dependencies)
    : QvBusRunCubit(QvDeAddressingState::initial()),
      d_(std::move(dependencies)),
      addresser_(connector->buildQvBusAddresser()) {}

QCoro::Task<void> QvDeAddressingCubit::scanBusForQvDevices() {
  // Keeps the cubit alive across the awaits, even if the tab lets go of it meanwhile.
  auto self = shared_from_this();
  co_await delay(d_.scanDelay);
  update([](QvDeAddressingState& s) { s.isProcessing = true; });
  for (int i = 0; i < 16; ++i) {
    if (!mayGoOn()) co_return;
    update([&](QvDeAddressingState& s) { s.items[size_t(i)].status = Status::loading; });
    const auto address = state().items[size_t(i)].addressMode;
    auto reading = d_.addresserHandler->getDevice(address, addresser_);
    auto found = co_await boundedBusOperation(std::move(reading), d_.operationTimeout);
    if (isClosed()) co_return;
    if (found && found->isError() && found->errorResponse()->is<usb::ConnectionToUsbGatewayLostException>()) {
      // With the gateway gone, the remaining addresses are not tried. This row loses its loading
      // symbol, later rows stay as they were, and the update after the loop ends the processing.
      update([&](QvDeAddressingState& s) { s.items[size_t(i)].status = Status::empty; });
      break;
    }
    update([&](QvDeAddressingState& s) {
      auto& item = s.items[size_t(i)];
      if (found && found->isSuccess() && found->successResponse()->has_value()) {
        const auto& device = **found->successResponse();
        auto serial = SerialNumberStringParser::parse(device.serialNumber);
        if (!serial) throw ArgumentError(device.serialNumber + " is not a valid serial number");
        item.serialNumber = serial;
        item.deviceType = device.name;
        item.isSelected = true;
        item.status = Status::detected;
      } else if (found && found->isError() && found->errorResponse()->is<usb::BusCollisionException>()) {
        item.status = Status::busCollision;
      } else {
        // No result, another error or an address without a device puts the row back to its initial
        // value, which also drops a selection made during the scan.
        item = QvDeAddressingState::initial().items[size_t(i)];
      }
      // Worked out in the same update as the row, so listeners get both in one state.
      s.isAddressCheckBoxSelected = selectAllValueOf(s.items);
    });
  }
  update([](QvDeAddressingState& s) { s.isProcessing = false; });
}

void QvDeAddressingCubit::onIsSelectedChanged(int index, bool selected) {
  update([&](QvDeAddressingState& s) {
    s.items[size_t(index)].isSelected = selected;
    s.isAddressCheckBoxSelected = selectAllValueOf(s.items);
  });
}

void QvDeAddressingCubit::onIsAddressSelectedChanged(bool selected) {
  update([&](QvDeAddressingState& s) {
    // Rows without a device are selected too; onDeAddress passes over them because they have no
    // serial number.
    for (auto& item : s.items) item.isSelected = selected;
    s.isAddressCheckBoxSelected = selected;
  });
}

QCoro::Task<void> QvDeAddressingCubit::onDeAddress() {
  auto self = shared_from_this();
  update([](QvDeAddressingState& s) {
    s.isProcessing = true;
    // Outcomes of an earlier run go back to detected, so that the symbols shown afterwards belong
    // to this run.
    for (auto& item : s.items)
      if (item.status == Status::success || item.status == Status::error) item.status = Status::detected;
  });
  for (int i = 0; i < 16; ++i) {
    if (!mayGoOn()) co_return;
    // A copy, since the state is replaced while the reset is awaited. It is taken at the row's
    // turn, so a selection changed during the run still counts for rows not yet reached.
    const auto row = state().items[size_t(i)];
    if (!row.isSelected || row.status == Status::busCollision || !row.serialNumber) continue;
    update([&](QvDeAddressingState& s) { s.items[size_t(i)].status = Status::loading; });
    auto resetting = d_.addresserHandler->deAddress(addresser_, *row.serialNumber, row.addressMode);
    auto result = co_await boundedBusOperation(std::move(resetting), d_.operationTimeout);
    if (isClosed()) co_return;
    update([&](QvDeAddressingState& s) {
      // A missing result counts as an error too. A failed row does not end the run; the next one
      // is still tried.
      s.items[size_t(i)].status = result && result->isSuccess() ? Status::success : Status::error;
    });
  }
  update([](QvDeAddressingState& s) { s.isProcessing = false; });
}

void QvDeAddressingCubit::onCancel() {
  // Just raises the flag: the bus operation under way is not interrupted, and mayGoOn reads the
  // flag before the next row.
  update([](QvDeAddressingState& s) { s.isCancelling = true; });
}

}  // namespace halvex::ui
