#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/bus_configuration/bus_configuration_dialogs.h"
#include "ui/bus_configuration/qv_de_addressing_widget.h"
#include "ui/usb/connect_widgets.h"
#include "ui/usb/usb_discovery_services.h"

class QTabBar;
class QVBoxLayout;

namespace halvex::ui_library {
class HalvexButton;
}

namespace halvex::ui {

class Modal;

// "QV Configuration": channel configuration, addressing and de-addressing in tabs. Bus work locks
// the tab bar and the close button; a tab whose content is dropped (the gateway was lost) unlocks
// both, so the window can always be closed.
class QvConfigurationModal final : public QWidget {
  Q_OBJECT
public:
  QvConfigurationModal(const ConnectScreenContext& context, UsbDiscoveryServices services, std::function<void()> onClose,
                       QWidget* parent = nullptr);
  ~QvConfigurationModal() override;

  int currentTab() const { return current_; }
  void selectTab(int index);  // as a tap on the tab bar does
  void requestClose();        // the frame's close button
  bool canClose() const { return canClose_; }
  bool isProcessing() const { return isProcessing_; }
  bool hasUnsavedChanges() const { return hasUnsavedChanges_; }
  QWidget* content() const { return content_; }
  BusConfigurationDialogs& dialogs() { return *dialogs_; }
  // Every device sent to PP while the window was open, in the order of the runs.
  const std::vector<DeAddressedDevice>& deAddressed() const { return deAddressed_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void showTab(int index);
  void refreshLocks();
  void close();

  ConnectScreenContext context_;
  UsbDiscoveryServices services_;
  std::function<void()> onClose_;
  std::unique_ptr<BusConfigurationDialogs> dialogs_;
  QTabBar* tabs_ = nullptr;
  QVBoxLayout* contentArea_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* body_ = nullptr;
  Modal* modal_ = nullptr;
  ui_library::HalvexButton* closeButton_ = nullptr;
  int current_ = 0;
  bool isProcessing_ = false;
  bool canClose_ = true;
  bool hasUnsavedChanges_ = false;
  bool switching_ = false;
  bool closing_ = false;
  std::vector<DeAddressedDevice> deAddressed_;
};

struct QvConfigurationButtonOptions {
  std::function<void()> onOpen;
  std::function<void()> onClosed;
  // When the window closes having sent devices to PP (before onClosed).
  std::function<void(std::vector<DeAddressedDevice>)> onDevicesDeAddressed;
};

// Opens the bus configuration window when the view is at least 750 × 649, and keeps the window
// from being made smaller than that while it is open; else says the screen is too small.
class QvConfigurationButton final : public QWidget {
  Q_OBJECT
public:
  QvConfigurationButton(const ConnectScreenContext& context, UsbDiscoveryServices services,
                        QvConfigurationButtonOptions options, QWidget* parent = nullptr);
  ~QvConfigurationButton() override;
  void press();
  QvConfigurationModal* modal() const { return modal_; }
  BusConfigurationDialogs& dialogs() { return *dialogs_; }
  QSize sizeHint() const override;

private:
  void closeModal();

  ConnectScreenContext context_;
  UsbDiscoveryServices services_;
  QvConfigurationButtonOptions options_;
  std::unique_ptr<BusConfigurationDialogs> dialogs_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  QvConfigurationModal* modal_ = nullptr;
  ui_library::HalvexButton* button_;
};

}  // namespace halvex::ui
