#pragma once
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/common/desktop_opening.h"
#include "ui/workflows/mid/mid_report_cubit.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/mid/workflow_screen_parts.h"

namespace halvex::mid {

// What the MID report screens call.
struct MidReportActions {
  std::function<void(const MidReportTemplateUiModel&)> onTemplateSelected;
  std::function<void(const DisplayParameter&, const std::string&)> onPropertyChanged;
  std::function<void()> onContinue, onSelectPictures, onGenerateReport, onRetry, onQueue, onBack, onFinish;
  std::function<void(const std::string&, size_t)> onPictureCommentChanged;
  std::function<void(size_t)> onPictureInvalid;  // a picture that cannot be decoded
  // The remembered records of a section by its title key; none: nothing remembered.
  std::function<std::optional<std::map<std::string, std::string>>(const std::string&)> autofillForSection;
  units::UnitSettings unitSettings{};  // the user's units, in which the cards show and take numbers
};

// Width over height of the pictures on the pictures screen, by the window's width.
double pictureAspectRatio(int windowWidth);

// True when the pictures screen already shows the new state: only comments changed, as typed.
bool onlyCommentsChanged(const MidReportState& before, const MidReportState& after);

QWidget* midReportScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const MidReportState& state,
                         const MidReportActions& actions);

// How opening the downloaded report with the desktop's program went.
using ReportOpening = ui::DesktopOpening;

// What the MID report view asks of the desktop.
struct MidReportViewHooks {
  std::function<QCoro::Task<ReportOpening>(std::filesystem::path)> openFile;
  std::function<void()> contactSupport;  // the contact-support help resource
  std::function<void()> workflowSucceeded;  // once, when the success screen shows
};

// The MID report workflow's page. A report downloaded at the end is opened with its default
// program; when none opens it, a message says so (the success screen says where it is). The
// picture and queueing failures come as toasts.
class MidReportView : public ui::workflow_parts::StateView {
public:
  MidReportView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                std::shared_ptr<MidReportCubit> cubit, std::function<void()> close, MidReportViewHooks hooks = {},
                QWidget* parent = nullptr);
  ~MidReportView() override;

  const std::shared_ptr<MidReportCubit>& cubit() const { return cubit_; }
  // The toasts on screen: the picture toast and the failed-to-queue one; none when not shown.
  ui_library::Toast* pictureToast() const;
  ui_library::Toast* queueToast() const;
  // The message that nothing opened the report, while it is shown.
  QWidget* notOpenedMessage() const;

private:
  void react(const MidReportState& state);
  // Confirms every field that is open with typed text; false when one refuses what it holds.
  bool takeOpenEntries();
  void showNotOpened(ReportOpening opening, const std::filesystem::path& file);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<MidReportCubit> cubit_;
  MidReportViewHooks hooks_;
  std::unique_ptr<ui_library::HalvexToast> pictureToast_, queueToast_;
  std::unique_ptr<ui_library::HalvexPopup> notOpened_;
  std::optional<std::filesystem::path> opened_;
  bool succeeded_ = false;  // the device view was told of the success screen
  Subscription reactions_;
  ui::workflows::ViewPopup questions_;
};

}  // namespace halvex::mid
