#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/usb/discover_qv_devices_cubit.h"
#include "ui/usb/usb_discovery_services.h"
#include "ui/usb/usb_workflow.h"

class QVBoxLayout;

namespace halvex::ui_library {
class HalvexToast;
}

namespace halvex::ui {

struct DiscoverQvDevicesOptions {
  bool inModal = false;
  bool showHeader = false;
  bool disableTabNavigationOnSelect = false;
  std::function<QWidget*()> hint;  // shown while no device is listed; none: the device hint card
  std::function<void()> onSwitchGateway;
  std::function<void()> onBack;  // the header's back request
  // After the bus configuration window closed (the USB flow moves on when a gateway is open).
  std::function<void()> onQvConfigurationClosed;
  bool autoSelectAnyDevice = false;
  std::optional<std::string> deviceNameFilter;
  std::vector<std::string> excludedSerialNumbers;
  std::function<void(const usb::QvDevice&)> onDeviceSelected;
};

// The second step of a USB connection: the devices on the bus behind the opened gateway, a row
// each; collisions are listed but cannot be chosen; another bus master replaces the list by an
// error page.
class DiscoverQvDevices final : public QWidget {
  Q_OBJECT
public:
  DiscoverQvDevices(const UsbWorkflowContext& context, UsbDiscoveryServices services,
                    std::shared_ptr<usb::UsbDeviceConnector> connector, DiscoverQvDevicesOptions options,
                    QWidget* parent = nullptr);
  ~DiscoverQvDevices() override;
  DiscoverQvDevicesCubit& cubit() { return *cubit_; }
  std::vector<QWidget*> deviceRows() const { return rows_; }
  QWidget* errorPage() const { return errorPage_; }
  bool isBusCollisionToastShown() const { return toastShown_; }
  ui_library::HalvexToast* deAddressedToast() const { return deAddressedToast_.get(); }
  QWidget* searchingLine() const { return searching_; }
  // Names the devices a bus configuration window sent to PP that left the list ("serial (type)").
  void showDeAddressedToast(const QStringList& names);

private:
  void render(const DiscoverQvDevicesState& previous, const DiscoverQvDevicesState& state);
  void rebuildRows(const DiscoverQvDevicesState& state);
  void showSearching(const DiscoverQvDevicesState& state);
  void showPage(const DiscoverQvDevicesState& state);
  void onTabChanged();
  bool onConnectTab() const;
  void showBusCollisionToast();
  void removeBusCollisionToast();

  UsbWorkflowContext context_;
  UsbDiscoveryServices services_;
  DiscoverQvDevicesOptions options_;
  std::shared_ptr<DiscoverQvDevicesCubit> cubit_;
  Subscription subscription_;
  Subscription tabSubscription_;
  QVBoxLayout* outer_ = nullptr;
  QWidget* listPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QVBoxLayout* rowsArea_ = nullptr;
  QWidget* searching_ = nullptr;
  std::vector<QWidget*> rows_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  bool toastShown_ = false;
  std::unique_ptr<ui_library::HalvexToast> deAddressedToast_;
};

}  // namespace halvex::ui
