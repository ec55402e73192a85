#pragma once
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/mid/mid_report_cubit.h"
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
};

// True when the pictures screen already shows the new state: only comments changed, as typed.
bool onlyCommentsChanged(const MidReportState& before, const MidReportState& after);

QWidget* midReportScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const MidReportState& state,
                         const MidReportActions& actions);

// The MID report workflow's page. A report downloaded at the end is opened with its default
// program (`openFile`).
class MidReportView : public ui::workflow_parts::StateView {
public:
  MidReportView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                std::shared_ptr<MidReportCubit> cubit, std::function<void()> close,
                std::function<void(const std::filesystem::path&)> openFile, QWidget* parent = nullptr);

  const std::shared_ptr<MidReportCubit>& cubit() const { return cubit_; }

private:
  std::shared_ptr<MidReportCubit> cubit_;
  Subscription opened_;
};

}  // namespace halvex::mid
