#pragma once
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/licence_agreement/licence_agreement_cubit.h"

namespace halvex::ui_library {
class HalvexButton;
class HalvexDialog;
}

namespace halvex::ui {

// What the agreement views need besides their state holder.
struct LicenseAgreementViewContext {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::shared_ptr<LicenseAgreementCubit> cubit;
  std::string appName;                        // for the decline text
  std::function<void(const QUrl&)> openLink;  // links of the document open outside
};

// The document: a spinner until it is known, then the delivered HTML.
class LicenseAgreementView final : public QWidget {
  Q_OBJECT
public:
  explicit LicenseAgreementView(LicenseAgreementViewContext context, QWidget* parent = nullptr);
  ~LicenseAgreementView() override;
  QWidget* shown() const { return shown_; }

private:
  void show(const LicenseAgreementState& state);

  LicenseAgreementViewContext context_;
  QWidget* shown_ = nullptr;
  std::string uri_;
  Subscription states_;
};

// How a view opened for acceptance follows the state holder: the decline question, the end of
// the program, and what acceptance does to the view (replace the route or close the dialog).
class LicenseAgreementReactions {
public:
  LicenseAgreementReactions(QWidget* view, LicenseAgreementViewContext context, std::function<void()> onAccepted);
  ~LicenseAgreementReactions();
  bool isDeclineQuestionShown() const { return popup_ && popup_->isShown(); }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }

private:
  void react(const LicenseAgreementState& state);

  QWidget* view_;
  LicenseAgreementViewContext context_;
  std::function<void()> onAccepted_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  Subscription states_;
};

// "Are you sure you want to decline?": "Yes" and "No" each close the question, then answer.
ui_library::HalvexDialog* declineAlertDialog(const LicenseAgreementViewContext& context, std::function<void()> onYes,
                            std::function<void()> onNo);

// The agreement as a dialog of wider windows: with "Decline" and "Accept" at start-up, with a
// close button and no actions when opened for reading.
class LicenseAgreementModal final : public QWidget {
  Q_OBJECT
public:
  LicenseAgreementModal(LicenseAgreementViewContext context, bool withActions, std::function<void()> close,
                        QWidget* parent = nullptr);
  ~LicenseAgreementModal() override;
  ui_library::HalvexButton* acceptButton() const { return accept_; }
  ui_library::HalvexButton* declineButton() const { return decline_; }
  LicenseAgreementReactions* reactions() const { return reactions_.get(); }

private:
  ui_library::HalvexButton* accept_ = nullptr;
  ui_library::HalvexButton* decline_ = nullptr;
  std::unique_ptr<LicenseAgreementReactions> reactions_;
};

// The agreement as the full-screen route "/license-agreement" of mobile widths.
class LicenseAgreementScreen final : public QWidget {
  Q_OBJECT
public:
  // showMain replaces the route with "/" after acceptance; back leaves a screen opened for reading.
  LicenseAgreementScreen(LicenseAgreementViewContext context, LicenseAgreementArguments arguments,
                         std::function<void()> showMain, std::function<void()> back, QWidget* parent = nullptr);
  ~LicenseAgreementScreen() override;
  ui_library::HalvexButton* acceptButton() const { return accept_; }
  ui_library::HalvexButton* declineButton() const { return decline_; }
  LicenseAgreementReactions* reactions() const { return reactions_.get(); }

private:
  ui_library::HalvexButton* accept_ = nullptr;
  ui_library::HalvexButton* decline_ = nullptr;
  std::unique_ptr<LicenseAgreementReactions> reactions_;
};

}  // namespace halvex::ui
