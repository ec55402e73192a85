#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "shared/async/stream.h"
#include "ui/device_view/device_cubit.h"
#include "ui/device_view/device_view_widgets.h"

namespace halvex::ui_library {
class HalvexSearchBar;
class HalvexButton;
class TextInputField;
}  // namespace halvex::ui_library

namespace halvex::ui {

// The characters a number field accepts: decimals when the value is converted to another unit
// or the parameter has decimals, a minus sign when negative input is enabled.
QString allowedNumberPattern(const DisplayParameter& parameter, const units::UnitSettings& settings);

// A parameter's title and value that opens into an input field with a confirm button; the text
// kind cuts what is typed to what the data point holds, the number kind cleans what is typed.
class ExpandableInputField final : public QWidget {
  Q_OBJECT
public:
  using OnChange = std::function<void(const DisplayParameter&, const ScriptValue&)>;
  ExpandableInputField(const DeviceViewLook& look, const DisplayParameterUiModel& model, bool isNumber,
                       const units::UnitSettings& settings, bool highlighted, OnChange onChange, QWidget* parent = nullptr);
  void expand();
  bool isExpanded() const { return expanded_; }
  ui_library::TextInputField* field() const { return field_; }
  QString valueText() const { return valueText_; }
  void confirm();

private:
  DisplayParameterUiModel model_;
  bool isNumber_;
  OnChange onChange_;
  QWidget* collapsed_ = nullptr;
  QWidget* body_ = nullptr;
  ui_library::TextInputField* field_ = nullptr;
  QString valueText_;
  QString addressHint_;  // set for an address data point
  bool expanded_ = false;
};

// One section of parameters: editable rows (number, text, options), read-only rows and warnings.
class SectionCard final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    std::optional<TranslatedString> title;
    std::vector<DisplayParameterUiModel> parameters;
    std::vector<DisplayParameterUiModel> initialParameters;
    units::UnitSettings unitSettings;
    bool editable = true;
    bool genericTitle = false;
    ExpandableInputField::OnChange onChange;
  };
  SectionCard(const DeviceViewLook& look, Options options, QWidget* parent = nullptr);
};

// Hands the written configuration and the write's phases back to the parameter window.
struct ParameterWriteCallbacks {
  std::function<void()> onWriting, onWritePaused, onWriteError, onSwitchGateway, onBack;
  std::function<void(const DeviceConfiguration&)> onWriteSuccess;
};
// Builds the write flow's page for the edits of a device.
using WriteFlowFactory = std::function<QWidget*(HalvexDevicePtr device, DeviceConfiguration current, ChangeSet changes,
                                                bool inModal, ParameterWriteCallbacks callbacks)>;

// The parameter window: search, the section cards of the filtered parameters, the raw-data
// button, and Revert and Write while there are unwritten changes; the write flow while writing.
class DesktopDeviceParametersView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kBodyWidth = 450;  // the search and the list
  static constexpr int kInset = 16;
  DesktopDeviceParametersView(const DeviceViewLook& look, std::shared_ptr<DeviceCubit> cubit, WriteFlowFactory writeFlow,
                              std::function<void()> onClose, QWidget* parent = nullptr);
  ~DesktopDeviceParametersView() override;

  ui_library::HalvexSearchBar* searchBar() const { return search_; }
  ui_library::HalvexButton* revertButton() const { return revert_; }
  ui_library::HalvexButton* writeButton() const { return write_; }
  ui_library::HalvexButton* rawDataButton() const { return rawData_; }
  QString title() const { return title_; }
  bool mayClose() const { return mayClose_; }
  // Shown inside a modal frame: the frame carries the title and the close control, so the view
  // drops its own title and hands every change of the two to `frame`.
  using Frame = std::function<void(const QString& title, bool mayClose)>;
  void setFrame(Frame frame);
  void close();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuild(const DeviceState& state);
  void setTitle(QString title, bool mayClose);
  DeviceViewLook look_;
  std::shared_ptr<DeviceCubit> cubit_;
  WriteFlowFactory writeFlow_;
  std::function<void()> onClose_;
  ui_library::HalvexSearchBar* search_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* footer_ = nullptr;
  QWidget* writing_ = nullptr;
  ui_library::HalvexButton* revert_ = nullptr;
  ui_library::HalvexButton* write_ = nullptr;
  ui_library::HalvexButton* rawData_ = nullptr;
  ui_library::StyledText* titleText_ = nullptr;
  QString title_;
  bool mayClose_ = true;
  Frame frame_;
  std::optional<DeviceStateStatus> shownStatus_;
  std::shared_ptr<ui_library::HalvexPopup> dialog_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
