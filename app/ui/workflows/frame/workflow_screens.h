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

// The popup of a view's questions: made over the view's window when first needed (the view is in
// its window by then), removed with its owner.
class ViewPopup {
public:
  ViewPopup(QWidget* view, const ui_library::Theme& theme) : view_(view), theme_(theme) {}
  ~ViewPopup();
  ViewPopup(const ViewPopup&) = delete;
  ViewPopup& operator=(const ViewPopup&) = delete;
  ui_library::HalvexPopup& get();
  // Runs `leave` at once, or, while there are unwritten edits, after "Yes" to the discard question.
  void leaveAsking(bool unsaved, const l10n::AppLocalizations& texts, std::function<void()> leave);

private:
  QWidget* view_;
  ui_library::Theme theme_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
};

// An embedded read or write flow with the workflow's back arrow under it while `onBack` is given
// (the flows' own pages offer none). The same flow gives the same screen again, so the flow goes
// on while the screen is rebuilt.
QWidget* flowWithBack(const ui_library::Theme& theme, QWidget* flow, std::function<void()> onBack);

}  // namespace halvex::ui::workflows
