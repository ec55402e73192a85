/*
 * Models the de-addressing table as one comparable value: the bus rows, the select-all value over
 * them and the flags of the run in progress. The cubit publishes such states; a view renders them
 * and calls back with row selections, a select-all choice, the start of a run or its cancelling.
 * The coroutines return no value, so the outcome is read from the row statuses.
 */
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "domain/device/serial_number.h"
#include "ui/bus_configuration/qv_configuration_item.h"
#include "ui/bus_configuration/qv_bus_run.h"

namespace halvex::ui {

struct QvDeAddressingItem {
  int index = 0;
  std::optional<SerialNumber> serialNumber;
  std::optional<std::string> deviceType;
  usb::AddressMode addressMode = usb::AddressMode::qv_1;
  bool isSelected = false;
  QvConfigurationItemStatus status = QvConfigurationItemStatus::empty;
  // Compares member by member, so a field added here also counts when two states are compared,
  // whose item vectors are compared row by row.
  bool operator==(const QvDeAddressingItem&) const = default;
  std::string toString() const;
};

struct QvDeAddressingState {
  std::vector<QvDeAddressingItem> items;
  // Testing this with ! asks whether it is empty, not whether it is false; dereference it or
  // compare it with true for the value.
  std::optional<bool> isAddressCheckBoxSelected = false;  // none: some rows are selected
  bool isProcessing = false;
  bool isCancelling = false;

  static QvDeAddressingState initial();
  bool isDeAddressButtonDisabled() const;
  bool operator==(const QvDeAddressingState&) const = default;
};

// The select-all value of a table: all selected, none, or mixed (none).
std::optional<bool> selectAllValueOf(const std::vector<QvDeAddressingItem>& items);

// The de-addressing tab: one scan of QV1 to QV16 at the start, then runs that reset the selected
// devices to PP.
class QvDeAddressingCubit final : public QvBusRunCubit<QvDeAddressingState>,
                                  public std::enable_shared_from_this<QvDeAddressingCubit> {
public:
  struct Dependencies {
    std::shared_ptr<usb::QvBusAddresserHandler> addresserHandler;
    std::chrono::milliseconds operationTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds scanDelay = std::chrono::milliseconds(100);
  };
  // Starts the scan.
  static std::shared_ptr<QvDeAddressingCubit> create(std::shared_ptr<usb::UsbDeviceConnector> connector,
                                                     Dependencies dependencies);
  // Public, but shared_from_this() needs an owning shared_ptr and throws std::bad_weak_ptr without
  // one, so make the object through create().
  QvDeAddressingCubit(std::shared_ptr<usb::UsbDeviceConnector> connector, Dependencies dependencies);

  QCoro::Task<void> scanBusForQvDevices();
  void onIsSelectedChanged(int index, bool selected);
  void onIsAddressSelectedChanged(bool selected);
  QCoro::Task<void> onDeAddress();
  void onCancel();

private:

  Dependencies d_;
  std::shared_ptr<usb::QvBusAddresser> addresser_;
};

}  // namespace halvex::ui
