#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/form/autofill_input_field.h"
#include "shared/async/stream.h"
#include "ui/device_view/device_cubit.h"
#include "ui/device_view/device_view_widgets.h"
#include "ui/workflows/frame/workflow_section_list.h"

namespace halvex::ui_library {
class HalvexSearchBar;
class HalvexButton;
class TextInputField;
class HalvexCheckbox;
class ListItem;
class StyledText;
class ScrollPositionKeeper;
}  // namespace halvex::ui_library

class QHBoxLayout;
class QSpacerItem;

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
  using OnCheckboxChange = std::function<void(const DisplayParameter&, bool)>;
  struct Options {
    bool isNumber = false;
    units::UnitSettings unitSettings{};
    bool highlighted = false;
    bool showDashWhenEmpty = false;   // an empty value shows "—" in light grey
    std::optional<QColor> textColor{};  // none: the theme's body colour
    OnChange onChange{};
    OnCheckboxChange onCheckboxChange{};  // none: no checkbox before the row
    bool checked = false;
    std::vector<ui_library::AutofillOption> autofillOptions{};  // text kind only
  };
  ExpandableInputField(const DeviceViewLook& look, const DisplayParameterUiModel& model, Options options,
                       QWidget* parent = nullptr);
  void expand();
  bool isExpanded() const { return expanded_; }
  ui_library::TextInputField* field() const { return field_; }
  // The value as the parameter shows it (empty for an empty text, even where the dash stands).
  QString valueText() const { return valueText_; }
  ui_library::StyledText* shownValue() const;
  QString title() const;
  ui_library::HalvexCheckbox* checkbox() const { return checkbox_; }
  void confirm();

private:
  void report(const QString& text);
  // "Maximum value is 100.00 %." for a number beyond a limit; none within them.
  std::optional<QString> rangeError(const QString& text) const;
  DisplayParameterUiModel model_;
  Options options_;
  DeviceViewLook look_;
  ui_library::ListItem* collapsed_ = nullptr;
  QWidget* body_ = nullptr;
  ui_library::TextInputField* field_ = nullptr;
  ui_library::HalvexCheckbox* checkbox_ = nullptr;
  QString valueText_;
  QString addressHint_;  // set for an address data point
  bool expanded_ = false;
};

// An input row open for typing: its title, what it holds and the cursor, to open again in the
// screen built anew meanwhile (a live value that came in does not take what is being typed).
struct OpenInput {
  QString title;
  QString text;
  int cursor = 0;
};
std::optional<OpenInput> openInputIn(QWidget* root);
void reopenInput(QWidget* root, const OpenInput& open);

// Which parameters are chosen, for a card in selection mode (copying a configuration).
struct ParameterSelection {
  std::function<bool(const std::string& parameter)> isSelected;
  std::function<void(const DisplayParameter&, bool)> onSelectionChanged;
};

// One section of parameters: editable rows (number, text, options), read-only rows and warnings.
class SectionCard final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    std::optional<TranslatedString> title{};
    std::vector<DisplayParameterUiModel> parameters{};
    std::vector<DisplayParameterUiModel> initialParameters{};
    units::UnitSettings unitSettings{};
    bool editable = true;
    bool showInputHint = false;          // read-only rows show the input hint under the value
    bool showDashForEmptyValue = false;  // an empty option or text value shows "—"
    bool greyOutDefaultValues = false;   // editable rows that show their data point's default
    bool genericTitle = false;
    std::vector<ui_library::AutofillOption> autofillOptions{};  // offered by the first row only
    std::optional<QColor> color{};                              // of the editable rows' values
    ExpandableInputField::OnChange onChange{};
    std::optional<ParameterSelection> selection{};  // given: the card and its rows have checkboxes
    std::optional<DeviceConfiguration> configuration{};  // the values comment rows show
    // A tap on a read-only button row; none: button rows do not react.
    std::function<void(QWidget* context, const DisplayParameterUiModel&)> onButton{};
    // Given and giving a text: read-only rows show it instead of the converted value.
    std::function<std::optional<QString>(const DisplayParameterUiModel&)> valueFormatter{};
  };
  SectionCard(const DeviceViewLook& look, Options options, QWidget* parent = nullptr);
  // The card's three-state box in selection mode (none otherwise).
  ui_library::HalvexCheckbox* checkbox() const { return checkbox_; }

private:
  ui_library::HalvexCheckbox* checkbox_ = nullptr;
};

// The workflows' sections as this view's section cards (options, units, hints, changed marks),
// one card per section with a visible parameter; an edit is reported as the workflows take it:
// an option's position as a real number, a typed value as its text (read in the shown unit by the
// same value editing as this view's).
workflows::SectionListFactory sectionCardListFactory(std::shared_ptr<const units::LocalizedNumberRounder> rounder);

// The information icon of a parameter with a description (title, text or image); none without one.
QWidget* parameterDescriptionPopup(const DeviceViewLook& look, const DisplayParameterUiModel& model);

// The colour of an editable row's value: the given one; else light grey when the row greys
// default values and shows the default text of its one written data point.
std::optional<QColor> editableRowColor(const DisplayParameterUiModel& model, const QString& shownText,
                                       std::optional<QColor> color, bool greyOutDefaultValues);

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
  ui_library::HalvexButton* backButton() const { return back_; }
  QString title() const { return title_; }
  bool mayClose() const { return mayClose_; }
  // Shown inside a modal frame: the frame carries the title and the close control, so the view
  // drops its own title and hands every change of the two to `frame`.
  using Frame = std::function<void(const QString& title, bool mayClose)>;
  void setFrame(Frame frame);
  // The frame's size follows the page: the write flow's page is smaller than the list.
  void setOnWritingChanged(std::function<void(bool writing)> onWritingChanged);
  void close();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild(const DeviceState& state);
  void fitRawDataButton();
  void setTitle(QString title, bool mayClose);
  DeviceViewLook look_;
  std::shared_ptr<DeviceCubit> cubit_;
  WriteFlowFactory writeFlow_;
  std::function<void()> onClose_;
  ui_library::HalvexSearchBar* search_ = nullptr;
  QWidget* list_ = nullptr;
  ui_library::ScrollPositionKeeper* keptScroll_ = nullptr;
  QWidget* footer_ = nullptr;
  QWidget* writing_ = nullptr;
  ui_library::HalvexButton* revert_ = nullptr;
  ui_library::HalvexButton* write_ = nullptr;
  ui_library::HalvexButton* rawData_ = nullptr;
  ui_library::HalvexButton* back_ = nullptr;
  ui_library::StyledText* titleText_ = nullptr;
  QString title_;
  bool mayClose_ = true;
  Frame frame_;
  std::function<void(bool)> onWritingChanged_;
  QHBoxLayout* rawDataLine_ = nullptr;
  QSpacerItem* rawDataRoom_ = nullptr;
  bool rawDataWithChanges_ = false;
  std::optional<DeviceStateStatus> shownStatus_;
  std::shared_ptr<ui_library::HalvexPopup> dialog_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
