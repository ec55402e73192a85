#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/bus_configuration/qv_de_addressing_cubit.h"
#include "ui/usb/connect_widgets.h"

class QCheckBox;
class QVBoxLayout;

namespace halvex::ui_library {
class HalvexIcon;
class StyledText;
}  // namespace halvex::ui_library

class QScrollArea;

namespace halvex::ui {

// A device a de-addressing run sent to PP.
struct DeAddressedDevice {
  std::string serialNumber;  // as the bus scan gives it
  QString label;             // "serial (type)"
  bool operator==(const DeAddressedDevice&) const = default;
};

// The de-addressing tab: the devices found at QV1 to QV16, each with its checkbox, and
// "De-Address" for the selected ones.
class QvDeAddressingWidget final : public QWidget {
  Q_OBJECT
public:
  QvDeAddressingWidget(const ConnectScreenContext& context, std::shared_ptr<usb::UsbDeviceConnector> connector,
                       QvDeAddressingCubit::Dependencies dependencies, std::function<void(bool)> onProcessingChanged,
                       std::function<void()> onClose, QWidget* parent = nullptr);
  // Told at the end of each de-addressing run which devices it sent to PP.
  void setOnDevicesDeAddressed(std::function<void(std::vector<DeAddressedDevice>)> onDeAddressed) {
    onDeAddressed_ = std::move(onDeAddressed);
  }
  ~QvDeAddressingWidget() override;
  QvDeAddressingCubit& cubit() { return *cubit_; }
  QCheckBox* selectAll() const { return selectAll_; }
  QWidget* footer() const { return footer_; }
  // The line that says what the tab is doing or what the last run did.
  QString progress() const;

private:
  struct Row {
    ui_library::HalvexIcon* status;
    ui_library::StyledText* serial;
    ui_library::StyledText* type;
    QCheckBox* selected;
    QWidget* widget;
  };
  void render(const QvDeAddressingState& previous, const QvDeAddressingState& state);
  void rebuildFooter(const QvDeAddressingState& state);
  QString progressText(const QvDeAddressingState& previous, const QvDeAddressingState& state);

  ConnectScreenContext context_;
  std::function<void(bool)> onProcessingChanged_;
  std::function<void()> onClose_;
  std::function<void(std::vector<DeAddressedDevice>)> onDeAddressed_;
  std::shared_ptr<QvDeAddressingCubit> cubit_;
  Subscription subscription_;
  std::vector<Row> rows_;
  QScrollArea* scroll_ = nullptr;
  QCheckBox* selectAll_ = nullptr;
  QWidget* footer_ = nullptr;
  QVBoxLayout* footerArea_ = nullptr;
  bool rendering_ = false;
  ui_library::StyledText* progress_ = nullptr;
  bool scanned_ = false;  // the scan at the start has ended
};

}  // namespace halvex::ui
