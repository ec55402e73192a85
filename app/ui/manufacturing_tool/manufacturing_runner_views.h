#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/common_widgets.h"
#include "ui/manufacturing_tool/manufacturing_tool_workflows_cubit.h"
#include "ui/usb/usb_workflow.h"

namespace halvex::ui_library {
class HalvexButton;
class ScrollPositionKeeper;
class StyledText;
}  // namespace halvex::ui_library

namespace halvex::ui {

// What every view of a run shares: theme, texts, where device pictures are found, and the USB
// status pages' context.
struct ManufacturingRunnerLook {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  // The file of a device picture by its name; none or an unreadable file: the generic picture.
  std::function<std::string(const std::string& imageName)> imagePath;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler;  // switch gateway; may be none
  std::string appName;  // empty: the app information service of the locator
  std::function<void()> contactSupport;
  QChar decimalSeparator = '.';  // of the user's locale
  const l10n::AppLocalizations& t() const { return *texts; }
  UsbWorkflowContext usbContext() const;
};

// The card of the current entry: a text, the device type, its place among the entries, its
// comment and its picture with an optional icon at the picture's top right.
class ManufacturingDeviceCard final : public QWidget {
  Q_OBJECT
public:
  enum class Badge { none, spinner, checkMark, exclamationMark };
  ManufacturingDeviceCard(const ManufacturingRunnerLook& look, const std::vector<manufacturing::ManufacturingToolFileEntry>& entries,
                          QString text, Badge badge, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QString deviceType() const { return deviceType_; }
  QString currentItem() const { return currentItem_; }
  Badge badge() const { return badge_; }
  bool showsDevicePicture() const { return devicePicture_; }

private:
  QString text_, deviceType_, currentItem_;
  Badge badge_;
  bool devicePicture_ = false;
};

// The device card over one row per workflow of the entry with its status; a status text, when
// given, says more than the current workflow's own text.
class ManufacturingWorkflowsMasterView final : public QWidget {
  Q_OBJECT
public:
  ManufacturingWorkflowsMasterView(const ManufacturingRunnerLook& look,
                                   const std::vector<manufacturing::ManufacturingToolFileEntry>& entries,
                                   const WorkflowsWithStatus& workflows, bool reading, QString statusText = {},
                                   QWidget* parent = nullptr);
  ManufacturingDeviceCard* deviceCard() const { return card_; }
  // Each row's workflow name, in order, for tests.
  const std::vector<QWidget*>& rows() const { return rows_; }

private:
  ManufacturingDeviceCard* card_ = nullptr;
  std::vector<QWidget*> rows_;
};

// The master view alone (480 wide) or beside a detail view (390, a divider, the detail).
class ManufacturingWorkflowsMasterDetailView final : public QWidget {
  Q_OBJECT
public:
  ManufacturingWorkflowsMasterDetailView(const ManufacturingRunnerLook& look, const FileSetup& setup,
                                         const WorkflowsWithStatus& workflows, QWidget* detail = nullptr,
                                         bool reading = false, QString statusText = {}, QWidget* parent = nullptr);
  ManufacturingWorkflowsMasterView* master() const { return master_; }
  QWidget* detail() const { return detail_; }

private:
  ManufacturingWorkflowsMasterView* master_ = nullptr;
  QWidget* detail_ = nullptr;
};

// The frame of one step's dialog: replaced as a whole when the step's state changes.
class ManufacturingStepFrame : public QWidget {
  Q_OBJECT
public:
  explicit ManufacturingStepFrame(const ui_library::Theme& theme, QWidget* parent = nullptr);
  Modal* modal() const { return modal_; }
  // The footer buttons of the shown frame, in order.
  const std::vector<ui_library::HalvexButton*>& footerButtons() const { return buttons_; }
  QString title() const { return title_; }
  bool isCloseEnabled() const { return closeEnabled_; }
  // What the close control does (also when disabled: tests call it to check the guard).
  void pressClose();

protected:
  void showFrame(ModalOptions options);
  // True once: the first time a rendered state is done, when the step reports its result.
  bool becameDone(bool done) {
    if (!done || wasDone_) return false;
    wasDone_ = true;
    return true;
  }
  // The log-search context of closing a writing step from its state's kind.
  template <typename Kind>
  static std::string closeContextOf(Kind kind) {
    return kind == Kind::paused ? "WRITE_PAUSED" : kind == Kind::error ? "WRITE_ERROR" : "DETAIL_SCREEN";
  }

private:
  bool wasDone_ = false;
  ui_library::Theme theme_;
  Modal* modal_ = nullptr;
  ui_library::ScrollPositionKeeper* keeper_ = nullptr;  // on the shown modal's body
  std::vector<ui_library::HalvexButton*> buttons_;
  QString title_;
  bool closeEnabled_ = true;
  std::function<void()> onClose_;
};

// The footer of a step in manual mode: Cancel, and the primary action or, once done, "Next" for
// the last workflow of the entry and "Continue" otherwise.
struct ManufacturingStepFooter {
  std::function<void()> onCancel;
  std::function<void()> onAction;  // before done
  QString actionText;
  std::function<void()> onContinue;  // once done
  bool done = false;
  bool last = false;
  bool disabled = false;
  bool actionDisabled = false;
};
ui_library::HalvexButton* manufacturingCancelButton(const ManufacturingRunnerLook& look, std::function<void()> onCancel,
                                                   bool disabled = false);
std::vector<ui_library::HalvexButton*> manufacturingStepButtons(const ManufacturingRunnerLook& look,
                                                                const ManufacturingStepFooter& footer);

// The footer of a workflow step in manual mode, from its workflow's status in the list: disabled
// while processing, Next/Continue once done; Cancel closes with "DETAIL_SCREEN".
std::vector<ui_library::HalvexButton*> workflowStepButtons(const ManufacturingRunnerLook& look,
                                                           const WorkflowsWithStatus& workflows,
                                                           manufacturing::ManufacturingToolWorkflow workflow,
                                                           std::function<void(std::string)> onClose,
                                                           std::function<void()> onAction, QString actionText,
                                                           std::function<void()> onContinue, bool actionDisabled = false);

// The USB pause and error pages of a step (480 wide): retry, and switch gateway.
QWidget* manufacturingPausePage(const ManufacturingRunnerLook& look, QString title, QString text,
                                std::function<void()> onRetry);
QWidget* manufacturingErrorPage(const ManufacturingRunnerLook& look, const DeviceCommunicationError& error,
                                std::shared_ptr<usb::UsbDeviceConnector> connector, std::function<void()> onRetry);

}  // namespace halvex::ui
