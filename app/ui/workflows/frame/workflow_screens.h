#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui::workflows {

// The success screen: the title (or "Success!"), the check mark, "Workflow completed" unless
// hidden, and the message when there is one.
class WorkflowCompletedWidget final : public QWidget {
  Q_OBJECT
public:
  WorkflowCompletedWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                          std::optional<QString> title = std::nullopt, std::optional<QString> message = std::nullopt,
                          bool hideCompletedText = false, QWidget* parent = nullptr);
};

// The error screen's message, chosen by the failure's exact kind: a kind derived from a listed
// one gets the general message. Other workflows add their kinds with `addWorkflowErrorMessage`.
std::string workflowErrorMessage(const l10n::AppLocalizations& texts, const std::exception_ptr& failure);
using WorkflowErrorMessageRule = std::function<std::optional<std::string>(const l10n::AppLocalizations&, const std::exception_ptr&)>;
void addWorkflowErrorMessage(WorkflowErrorMessageRule rule);

// The error screen: "Error", the message in grey and the exclamation mark, at most 300 wide.
class WorkflowErrorWidget final : public QWidget {
  Q_OBJECT
public:
  WorkflowErrorWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, std::exception_ptr failure,
                      QWidget* parent = nullptr);
};

// A question in a dialog of the popup overlay (one popup at a time: it replaces what that handle
// shows). Confirming removes the popup and runs `onConfirm`; declining only removes it.
struct ConfirmationDialog {
  bool errorScheme = true;  // else the warning scheme
  QString title;
  QString content;
  QString confirmText;
  bool destructive = true;
  QString declineText;
  std::function<void()> onConfirm;
};
void showConfirmationDialog(ui_library::HalvexPopup& popup, const ui_library::Theme& theme, ConfirmationDialog dialog);

// A card in the error or warning colour with the caution icon and an HTML text.
QWidget* cautionCard(const ui_library::Theme& theme, const QString& title, const QString& html, bool error);
// A picture of a workflow page: built for the room its column leaves it, at most `maxSize`, and
// gone in a window too low for it. `build` makes the picture at a size that fits.
QWidget* workflowPicture(std::function<QWidget*(QSize fits)> build, QSize maxSize, const QString& objectName);
// A card with a title, an HTML text and, when given, a picture at most 300 x 200.
QWidget* instructionsCard(const ui_library::Theme& theme, const QString& title, const QString& html,
                          const QString& picturePath = {});

// Asks before unwritten changes are discarded: "Yes" runs `onConfirm` and removes the popup, "No"
// only removes it. Shown through `popup` (one at a time: it replaces what that handle shows).
void showAreYouSureYouWantToCancelDialog(ui_library::HalvexPopup& popup, const ui_library::Theme& theme,
                                         const l10n::AppLocalizations& texts, std::function<void()> onConfirm,
                                         std::optional<QString> content = std::nullopt);

}  // namespace halvex::ui::workflows
