/*
 * Shows the licence agreement and carries the user's answer. The buttons only call the cubit; its
 * states come back over the stream, where LicenseAgreementView swaps spinner and document and
 * LicenseAgreementReactions asks the decline question, ends the program or runs the acceptance
 * callback. The modal and the screen are two frames around the same view, and they create
 * reactions only when opened for an answer, so a reader's copy never reacts to acceptance or
 * decline.
 */
#include "ui/licence_agreement/licence_agreement_views.h"

#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/web_view/halvex_web_view.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/exit_app.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

LicenseAgreementView::LicenseAgreementView(LicenseAgreementViewContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName("licenseAgreementView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Showing the current state first gives the layout a widget before any emission arrives.
  show(context_.cubit->state());
  states_ = context_.cubit->stream().listen([this](const LicenseAgreementState& state) { show(state); });
}

// The listener captures this, so it is cancelled before the members go.
LicenseAgreementView::~LicenseAgreementView() { states_.cancel(); }

void LicenseAgreementView::show(const LicenseAgreementState& state) {
  const std::string uri = state.isLoaded() ? state.uri : std::string();
  // States that differ only in kind or flags, such as declining, carry the same uri; returning
  // here keeps the loaded document in place instead of building a new web view. The test of shown_
  // lets the first call through, when the uri and uri_ are both empty.
  if (shown_ && uri == uri_) return;
  uri_ = uri;
  if (shown_) {
    layout()->removeWidget(shown_);
    // Deletion waits for the event loop, so a widget still handling an event is not destroyed
    // under it.
    shown_->deleteLater();
  }
  if (uri.empty()) {
    auto* box = new QWidget;
    auto* centre = new QVBoxLayout(box);
    centre->addWidget(LifecycleSpinner::loadingSpinner(context_.theme), 0, Qt::AlignCenter);
    shown_ = box;
  } else {
    auto openLink = context_.openLink;
    // The service names delivered assets as "assets/..."; the view reads below the assets folder.
    QString path = QString::fromStdString(uri);
    // The prefix is 7 characters long: "assets/a/b.html" becomes "a/b.html". Other paths pass
    // unchanged.
    if (path.startsWith("assets/")) path.remove(0, 7);
    shown_ = new HalvexWebView(context_.theme, path, [openLink](const QUrl& url) {
      if (openLink) openLink(url);
    });
  }
  layout()->addWidget(shown_);
}

// Builds the dialog only; removing the popup around it is left to the two callbacks.
ui_library::HalvexDialog* declineAlertDialog(const LicenseAgreementViewContext& context, std::function<void()> onYes,
                            std::function<void()> onNo) {
  const auto& t = *context.texts;
  return messageDialog(context.theme, MessageDialogKind::error, qtext(t.declineDialogTitle()),
                       qtext(t.declineDialogDescription(context.appName)),
                       {qtext(t.yes()), std::move(onYes), true}, MessageDialogButton{qtext(t.no()), std::move(onNo)});
}

LicenseAgreementReactions::LicenseAgreementReactions(QWidget* view, LicenseAgreementViewContext context,
                                                     std::function<void()> onAccepted)
    : view_(view), context_(std::move(context)), onAccepted_(std::move(onAccepted)) {
  states_ = context_.cubit->stream().listen([this](const LicenseAgreementState& state) { react(state); });
}

// Cancelling comes first, so no state can reopen the question while it is being taken down.
LicenseAgreementReactions::~LicenseAgreementReactions() {
  states_.cancel();
  if (popup_) popup_->remove();
}

// Every accepted state runs the callback, also one from a reload. Loading and toBeAccepted change
// nothing here, and exit is tested before the question because a confirmed decline carries
// showConfirmation false.
void LicenseAgreementReactions::react(const LicenseAgreementState& state) {
  if (state.kind == LicenseAgreementStateKind::accepted) {
    if (onAccepted_) onAccepted_();
    return;
  }
  if (state.kind != LicenseAgreementStateKind::declined) return;
  if (state.exit) {
    exitApp();
    return;
  }
  // The state that follows "No" ends here, so answering does not raise the question again.
  if (!state.showConfirmation) return;
  // The popup is made for the first question and reused for later ones.
  if (!popup_) popup_ = HalvexPopup::of(view_, context_.theme);
  auto cubit = context_.cubit;
  // The callbacks take the raw pointer because popup_ stays the owner; the cubit is copied as a
  // shared pointer and so lives as long as they do.
  HalvexPopup* popup = popup_.get();
  auto* alert = declineAlertDialog(
      context_,
      [popup, cubit] {
        popup->remove();
        fireAndForget(cubit->onLicenseRejected());
      },
      [popup, cubit] {
        popup->remove();
        fireAndForget(cubit->displayDeclineConfirmation(false));
      });
  // A click beside the alert closes it without an answer; the agreement stays as it is.
  popup_->showDismissible(alert, alert->card(), nullptr);
}

namespace {

// Returns decline first, then accept, the order in which both callers unpack the pair. The buttons
// hold the cubit and not the view, and they close nothing themselves: that follows from the
// emitted state.
std::pair<HalvexButton*, HalvexButton*> acceptanceButtons(const LicenseAgreementViewContext& context) {
  const auto& t = *context.texts;
  auto cubit = context.cubit;
  auto* decline = new SecondaryButton(context.theme, buttonOptions(qtext(t.decline()), [cubit] {
                                        fireAndForget(cubit->displayDeclineConfirmation(true));
                                      }));
  decline->setObjectName("declineButton");
  auto* accept = new PrimaryButton(context.theme,
                                   buttonOptions(qtext(t.accept()), [cubit] { fireAndForget(cubit->onLicenseAccepted()); }));
  accept->setObjectName("acceptButton");
  return {decline, accept};
}

}  // namespace

LicenseAgreementModal::LicenseAgreementModal(LicenseAgreementViewContext context, bool withActions,
                                             std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
  setObjectName("licenseAgreementModal");
  ModalOptions options;
  options.title = qtext(context.texts->endUserLicenseAgreement());
  options.minHeight = 480;
  options.maxWidth = 1280;
  options.body = new LicenseAgreementView(context);
  if (withActions) {
    std::tie(decline_, accept_) = acceptanceButtons(context);
    options.footerButtons = {decline_, accept_};
    // With actions, the dialog cannot be closed without an answer; close then runs on acceptance
    // through the reactions. Without actions the same callback serves the close button.
    options.closeDisabled = true;
    reactions_ = std::make_unique<LicenseAgreementReactions>(this, context, close);
  } else {
    options.onClose = close;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Modal(context.theme, options));
}

LicenseAgreementModal::~LicenseAgreementModal() = default;

LicenseAgreementScreen::LicenseAgreementScreen(LicenseAgreementViewContext context, LicenseAgreementArguments arguments,
                                               std::function<void()> showMain, std::function<void()> back,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName("licenseAgreementScreen");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new MobileHeader(context.theme, new ConfiguredLogo(true)));
  HalvexModalFooter* footer;
  if (arguments.isAtStartup) {
    std::tie(decline_, accept_) = acceptanceButtons(context);
    footer = new HalvexModalFooter(context.theme, {decline_, accept_}, nullptr);
    // The reactions watch this screen's cubit and call showMain on acceptance. At start-up the
    // footer gets no back callback, while a screen opened for reading gets back but no buttons and
    // no reactions.
    reactions_ = std::make_unique<LicenseAgreementReactions>(this, context, std::move(showMain));
  } else {
    footer = new HalvexModalFooter(context.theme, {}, std::move(back));
  }
  // The stretch factor gives the content all the height that the header leaves.
  layout->addWidget(new ContentAndFooter(context.theme, new LicenseAgreementView(context), footer), 1);
}

LicenseAgreementScreen::~LicenseAgreementScreen() = default;

}  // namespace halvex::ui
