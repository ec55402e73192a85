#pragma once
#include <QVBoxLayout>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "halvex_ui_library/helpers/layout_utils.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/device_view/device_state.h"

namespace halvex::ui_library {
class HalvexPopup;
class StyledText;
}  // namespace halvex::ui_library

namespace halvex::ui {

ui_library::ButtonOptions deviceButtonOptions(std::function<void()> onPressed, QString text,
                                        std::optional<ui_library::Glyph> icon = std::nullopt);

// Removes and deletes every item of a layout that is rebuilt.
using ui_library::clearLayout;

// What every device view widget is built with.
struct DeviceViewLook {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder;
  std::string text(const TranslatedString& value) const;
  std::string text(const std::optional<TranslatedString>& value) const { return value ? text(*value) : std::string(); }
};

// "Live" or "Not Live" and a dot: green when exactly one of live and flashing is set.
class LiveValueIndicator final : public QWidget {
  Q_OBJECT
public:
  LiveValueIndicator(const DeviceViewLook& look, bool isLive, bool isFlashing, QWidget* parent = nullptr);
  static QColor dotColor(bool isLive, bool isFlashing);
  QString labelText() const;
  QColor currentDotColor() const { return dot_; }
  // The dot's blink, without rebuilding the card around it.
  void setFlashing(bool isLive, bool isFlashing);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ui_library::StyledText* label_ = nullptr;
  QColor dot_;
};

// Error card: "NFC interface blocked" / "Values can only be read".
QWidget* makeDeviceReadOnlyCard(const DeviceViewLook& look);

// Asks before unwritten changes are thrown away; "Yes" runs the action, then the dialog goes.
// The returned handle keeps the dialog; dropping it removes it.
std::shared_ptr<ui_library::HalvexPopup> showRevertChangesDialog(QWidget* context, const DeviceViewLook& look,
                                                                 std::function<void()> onConfirm);

class DeviceCubit;

// Makes a device view's state holder reachable by the widgets below `scope`, as long as both live.
void provideDeviceCubit(QWidget* scope, std::weak_ptr<DeviceCubit> cubit);
// The state holder of the nearest scope at or above `widget`; none outside a device view.
std::shared_ptr<DeviceCubit> deviceCubitOf(const QWidget* widget);

// "Device parameters": opens the parameter window of the device view the button stands in.
class DeviceParametersButton final : public QWidget {
  Q_OBJECT
public:
  explicit DeviceParametersButton(const DeviceViewLook& look, QWidget* parent = nullptr);
  ui_library::HalvexButton* button() const { return button_; }

private:
  ui_library::HalvexButton* button_;
};

// The key figures, the device picture with its health status, the power notice and the
// device-parameters button.
class DeviceDataWidget final : public QWidget {
  Q_OBJECT
public:
  struct Callbacks {
    std::function<void(bool)> onShowAllKpisChanged;
    std::function<void()> onHealthStatusTapped;
  };
  DeviceDataWidget(const DeviceViewLook& look, const DeviceState& state, Callbacks callbacks, QWidget* parent = nullptr);
  // Title, value and unit of every key figure shown.
  std::vector<std::array<QString, 3>> shownKpis() const { return kpis_; }
  QString healthStatusText() const { return healthText_; }
  // A live refresh: the values that changed since the panel shown before cross-fade (750 ms).
  void fadeFrom(const std::vector<std::array<QString, 3>>& previous);

private:
  std::vector<std::array<QString, 3>> kpis_;
  std::vector<ui_library::StyledText*> valueTexts_;
  QString healthText_;
};

// One row per health parameter with its state and, for a described warning or error, a "View"
// button with the explanation.
class DeviceHealthWidget final : public QWidget {
  Q_OBJECT
public:
  DeviceHealthWidget(const DeviceViewLook& look, const DeviceState& state, QWidget* parent = nullptr);
  ~DeviceHealthWidget() override;
  // The trailing text of each row ("OK", "UNKNOWN", "-", "WARNING", "View").
  std::vector<QString> trailingTexts() const { return trailing_; }
  // A live refresh: the rows whose state changed since the card shown before cross-fade (750 ms).
  using RowStates = std::vector<std::pair<QString, int>>;  // title and health state per row
  const RowStates& rowStates() const { return rowStates_; }
  // Each row as drawn now, for the old row's fade-out after a rebuild.
  std::vector<QPixmap> rowPictures() const;
  void fadeFrom(const RowStates& previous, const std::vector<QPixmap>& pictures = {});
  // The open explanation and the row it explains. A rebuilt card takes it over while that row is
  // still there in the same state; otherwise it goes with its row.
  struct Explanation {
    std::shared_ptr<ui_library::HalvexPopup> popup;
    std::pair<QString, int> row;
  };
  Explanation takeExplanation();
  void keepExplanation(Explanation explanation);

private:
  std::vector<QString> trailing_;
  RowStates rowStates_;
  std::vector<QWidget*> rowWidgets_;
  Explanation explanation_;
};

// The energy parameters in the preferred units.
class DeviceEnergyWidget final : public QWidget {
  Q_OBJECT
public:
  DeviceEnergyWidget(const DeviceViewLook& look, const DeviceState& state, QWidget* parent = nullptr);
  std::vector<std::array<QString, 3>> rows() const { return rows_; }
  // A live refresh: the values that changed since the card shown before cross-fade (750 ms).
  void fadeFrom(const std::vector<std::array<QString, 3>>& previous);

private:
  std::vector<std::array<QString, 3>> rows_;
  std::vector<ui_library::StyledText*> valueTexts_;
};

// Every data point's value as read, the edited ones marked.
class RawDataView final : public QWidget {
  Q_OBJECT
public:
  RawDataView(const DeviceViewLook& look, const RawDataUiModel& model, const ChangeSet& changes, QWidget* parent = nullptr);
  // The data-point names of the rows shown now.
  std::vector<QString> shownNames() const { return shownNames_; }
  void showRows(const std::string& searchText);

private:
  DeviceViewLook look_;
  RawDataUiModel model_;
  ChangeSet changes_;
  QVBoxLayout* rows_ = nullptr;
  std::optional<std::string> shownSearch_;
  std::vector<QString> shownNames_;
};

// The order of the overview's tiles for a width class and the number of feature buttons.
enum class DeviceTile { data, energy, features, health };
std::vector<DeviceTile> deviceTileOrder(ui_library::ScreenType type, size_t featureButtons);
int deviceGridColumns(ui_library::ScreenType type);

}  // namespace halvex::ui
