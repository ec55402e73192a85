#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/address_mode.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

// The dialogs of the bus configuration, each in the root overlay of its host.
class BusConfigurationDialogs {
public:
  BusConfigurationDialogs(QWidget* host, const ConnectScreenContext& context);
  ~BusConfigurationDialogs();

  // "QV Address Conflict": yes or no; closing the dialog any other way answers no.
  QCoro::Task<bool> askToDeAddressOccupant(usb::AddressMode address);
  // "Cancel and discard changes?": runs onYes after yes.
  void askToDiscardChanges(std::function<void()> onYes);
  void showTooManyDevices();
  void showAddressChangesNeeded(std::function<void()> onAutomatically);
  // "Screen size too small" with the size in whole physical pixels.
  void showScreenSizeTooSmall(int width, int height);
  void remove();
  QWidget* shown() const { return shown_; }

private:
  void show(QWidget* dialog);
  ui_library::HalvexPopup& popup();

  QWidget* host_;
  ConnectScreenContext context_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QWidget* shown_ = nullptr;
  std::shared_ptr<std::function<void(bool)>> pendingAnswer_;
};

}  // namespace halvex::ui
