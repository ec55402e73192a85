/*
 * Declares the addressing tab's view: row widgets and a footer drawn from the state of a cubit the
 * tab holds. The tab is built from a USB connector and the cubit's dependencies, and talks to its
 * host through four callbacks. State reaches the drawing code as a previous and current pair, so
 * it can act on what changed. Input goes the other way, out of a row through the two functions
 * given to its constructor.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/bus_configuration/bus_configuration_dialogs.h"
#include "ui/bus_configuration/qv_addressing_cubit.h"
#include "ui/usb/connect_widgets.h"

class QVBoxLayout;
class QHBoxLayout;

namespace halvex::ui_library {
class TextInputField;
class HalvexIcon;
class StyledText;
}  // namespace halvex::ui_library

class QScrollArea;

namespace halvex::ui {

// In QvConfigurationModal these drive the locks: closable the close button, processing the tab
// bar, and unsaved changes the discard question before a tab switch or a close.
struct QvAddressingCallbacks {
  std::function<void(bool)> onClosableChanged;
  std::function<void(bool)> onProcessingChanged;
  std::function<void(bool)> onUnsavedChangesChanged;
  std::function<void()> onClose;
};

// One row of the addressing table: status symbol, serial-number field, type and address.
class QvAddressingListItem final : public QWidget {
  Q_OBJECT
public:
  QvAddressingListItem(const ConnectScreenContext& context, std::function<void(const std::string&)> onSerialNumberChanged,
                       std::function<void(usb::AddressMode)> onAddressChanged, QWidget* parent = nullptr);
  void setItem(const QvAddressingItem& item, bool isReadOnly);
  ui_library::TextInputField* serialNumberField() const { return field_; }
  QString statusTooltip() const;
  // The serial-number field's width: the longest serial number in the field's font fits.
  static int fieldWidth(const ui_library::Theme& theme);
  QString typeAndCapability() const;

private:
  ConnectScreenContext context_;
  std::function<void(usb::AddressMode)> onAddressChanged_;
  ui_library::HalvexIcon* status_ = nullptr;
  ui_library::TextInputField* field_ = nullptr;
  QHBoxLayout* trailingArea_ = nullptr;
  QWidget* trailing_ = nullptr;
  std::optional<QvAddressingItem> shown_;
  bool readOnly_ = false;
};

// The addressing tab: instructions, the 16 rows and the footer of its runs.
class QvAddressingWidget final : public QWidget {
  Q_OBJECT
public:
  QvAddressingWidget(const ConnectScreenContext& context, std::shared_ptr<usb::UsbDeviceConnector> connector,
                     QvAddressingCubit::Dependencies dependencies, QvAddressingCallbacks callbacks,
                     QWidget* parent = nullptr);
  ~QvAddressingWidget() override;
  // Dereferences the pointer unchecked, so the reference is good for as long as the tab holds its
  // cubit.
  QvAddressingCubit& cubit() { return *cubit_; }
  const std::vector<QvAddressingListItem*>& rows() const { return rows_; }
  QWidget* footer() const { return footer_; }
  BusConfigurationDialogs& dialogs() { return *dialogs_; }

private:
  void render(const QvAddressingState& previous, const QvAddressingState& state);
  void scrollToRowUnderWay(const std::vector<QvAddressingItem>& items);
  void rebuildFooter(const QvAddressingState& state);

  ConnectScreenContext context_;
  QvAddressingCallbacks callbacks_;
  std::unique_ptr<BusConfigurationDialogs> dialogs_;
  std::shared_ptr<QvAddressingCubit> cubit_;
  // Members are destroyed in reverse order, so by declaration order the subscription goes before
  // the tab's reference to the cubit.
  Subscription subscription_;
  std::vector<QvAddressingListItem*> rows_;
  QScrollArea* scroll_ = nullptr;
  QWidget* footer_ = nullptr;
  QVBoxLayout* footerArea_ = nullptr;
};

}  // namespace halvex::ui
