/*
 * Walks the user through a gateway's firmware update in three steps: introduction, update and
 * success. The cubit's state drives the view: a step change rebuilds the page and the header, and
 * entering the update step starts the transfer. Every way out meets in navigateBack(), which acts
 * once, clears the header and reports true after success, false after a cancelled update, or no
 * result when back is pressed on the introduction. Cancelling only asks the cubit; the page is
 * left when the cancelled state arrives. Errors and the warning before leaving share one popup.
 */
#include "ui/ble/ble_gateway_firmware_update.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/progress_indicators/step_progress_indicator.h"
#include "shared/async/tasks.h"
#include "ui/ble/ble_dialogs.h"
#include "ui/common/common_widgets.h"
#include "ui/helpers/layout_rules.h"
#include "ui/nfc/workflow_images.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

constexpr int kToastSeconds = 4;

// The enumerator's number is the position in the stepper, so the enumerators must stay in the
// order of the titles listed in makeBleGatewayFirmwareUpdateView().
int stepIndex(FirmwareUpdateStep step) { return static_cast<int>(step); }

QString stepTitle(const l10n::AppLocalizations& t, FirmwareUpdateStep step) {
  switch (step) {
    case FirmwareUpdateStep::introduction: return qtext(t.bleFirmwareUpdateIntroductionStep());
    case FirmwareUpdateStep::update: return qtext(t.update());
    case FirmwareUpdateStep::updateSuccessful: return qtext(t.bleFirmwareUpdateUpdateSuccessfulStep());
  }
  return {};
}

// Without a width the widget keeps the size its layout gives it. Returning the widget lets the
// call sit inside addWidget().
QWidget* fixedWidth(QWidget* widget, std::optional<int> width) {
  if (width) widget->setFixedWidth(*width);
  return widget;
}

// A paragraph in the centred column: at a fixed width as tall as its text needs there (a centred
// item gets its size hint, one line, otherwise); without one across the whole column.
void addParagraph(QVBoxLayout* column, StyledText* text, std::optional<int> width) {
  if (!width) {
    column->addWidget(text);
    return;
  }
  text->setFixedWidth(*width);
  text->setMinimumHeight(text->heightForWidth(*width));
  column->addWidget(text, 0, Qt::AlignHCenter);
}

QWidget* warningPanel(const Theme& theme, const l10n::AppLocalizations& t) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(12);
  row->addWidget(new HalvexIcon(HalvexIcons::attention, 36, SemanticColors::light().warning.value), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new StyledText(qtext(t.bleFirmwareUpdateUpdateStepWarningDialogTitle()), theme.dialogTitleStyle, 2);
  auto* content = new StyledText(qtext(t.bleFirmwareUpdateUpdateStepWarningDialogContent()), theme.dialogContentStyle, 6);
  // Nested in a row, the texts get no height for their width: give them the narrowest one's.
  const int textWidth = 360 - 2 * 16 - 36 - 12 - 8;
  // The width above comes to 360 - 32 - 36 - 12 - 8 = 272: the panel less both margins, the icon,
  // the gap beside it and 8 more. In a wider panel the texts may need fewer lines and then have
  // room to spare.
  title->setMinimumHeight(title->heightForWidth(textWidth));
  content->setMinimumHeight(content->heightForWidth(textWidth));
  texts->addWidget(title);
  texts->addWidget(content);
  row->addLayout(texts, 1);
  return new HalvexCard(theme, body, HalvexCardType::warning);
}

}  // namespace

ConnectionStateIndicator::ConnectionStateIndicator(const Theme& theme, ConnectionType connectionType, ProgressState progressState,
                                                   QWidget* parent)
    : QWidget(parent), connectionType_(connectionType), progress_(progressState) {
  const std::string image = libraryImageAsset(bleGatewayImageAsset(BleGatewaySituation::withBluetoothLogo, BleGatewayKind::halvexLink));
  auto* picture = new SvgPicture(image, {300, 234}, this);
  picture->move(0, 0);
  // Any state that is neither progressing nor failed shows the success mark.
  const StatusSymbol symbol = progressState == ProgressState::progressing ? StatusSymbol::loading
                              : progressState == ProgressState::failed   ? StatusSymbol::failure
                                                                         : StatusSymbol::success;
  mark_ = makeStatusSymbol(theme, symbol);
  mark_->setParent(this);
  mark_->setFixedSize(96, 96);
  // The picture is 300 wide and the mark starts at 232, so the two overlap by 68. The children are
  // placed by hand without a layout, so the widget fixes its own size: 232 + 96 = 328 wide and as
  // tall as the picture.
  mark_->move(232, 0);
  setFixedSize(232 + 96, 234);
}

// The page depends on the step and the screen type alone; the status parameter is unnamed and has
// no influence.
QWidget* makeBleGatewayFirmwareUpdateView(const Theme& theme, const l10n::AppLocalizations& t, FirmwareUpdateStep step,
                                          FirmwareUpdateStatus, ScreenType screenType) {
  const bool mobile = screenType == ScreenType::mobile;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(mobile ? 92 : screenType == ScreenType::tablet ? 112 : 64);
  std::vector<QString> steps{qtext(t.bleFirmwareUpdateIntroductionStep()), qtext(t.update()),
                             qtext(t.bleFirmwareUpdateUpdateSuccessfulStep())};
  auto* stepper = new MobileStepProgressIndicator(theme, steps, stepIndex(step));
  stepper->setFixedWidth(204);
  column->addWidget(stepper, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  const TextStyle grey = theme.textTheme.bodyLarge.withColor(palette::grey);
  if (step == FirmwareUpdateStep::introduction) {
    // On mobile no width is passed, so the paragraph spans the column; on wider screens it is held
    // to a fixed width and centred.
    addParagraph(column, new StyledText(qtext(t.bleFirmwareUpdateIntroductionStepContent()), grey, 12),
                 mobile ? std::nullopt : std::optional<int>(328));
  }
  if (step == FirmwareUpdateStep::update) {
    addParagraph(column, new StyledText(qtext(t.bleFirmwareUpdateTransferringNewFirmwareStatus()), grey, 4),
                 mobile ? std::nullopt : std::optional<int>(360));
  }
  if (step != FirmwareUpdateStep::introduction) {
    column->addSpacing(16);
    // Only progress or success is drawn here. A failure leaves the page as it is and appears as a
    // dialog over it.
    column->addWidget(new ConnectionStateIndicator(theme, ConnectionType::bleGateway,
                                                   step == FirmwareUpdateStep::update ? ProgressState::progressing
                                                                                      : ProgressState::succeeded),
                      0, Qt::AlignHCenter);
  }
  column->addSpacing(24);
  // The stretch takes the spare height, which pushes the warning panel of the update step towards
  // the bottom.
  column->addStretch(1);
  if (step == FirmwareUpdateStep::update) {
    column->addWidget(fixedWidth(warningPanel(theme, t), mobile ? std::nullopt : std::optional<int>(360)), 0, Qt::AlignHCenter);
    column->addSpacing(96);
  }
  return page;
}

BleGatewayFirmwareUpdate::BleGatewayFirmwareUpdate(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                   std::shared_ptr<BleGatewayFirmwareUpdateCubit> cubit,
                                                   std::function<void(std::optional<bool>)> onLeave,
                                                   std::shared_ptr<ScreenCubit> screen, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), onLeave_(std::move(onLeave)),
      screen_(std::move(screen)) {
  // The widget has to accept focus to receive the Escape and Back keys handled in keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  rebuild();
  // The first header is the introduction's, whatever step the cubit reports, so the cubit has to
  // be handed over in its introduction step.
  updateHeader(qtext(texts_->bleFirmwareUpdateIntroductionStep()), [this] { cancelUpdateFlow(); });
  // The stream delivers only the new state, so the last one is kept here for comparison. It starts
  // with the state that rebuild() has just drawn.
  auto previous = std::make_shared<BleGatewayFirmwareUpdateState>(cubit_->state());
  subscription_ = cubit_->stream().listen([this, previous](const BleGatewayFirmwareUpdateState& next) {
    // The stored state is replaced before onState() runs. That call may start the transfer, and a
    // state emitted from within it must be compared with this one, not with its predecessor.
    const auto before = *previous;
    *previous = next;
    onState(before, next);
  });
}

// The subscription is cancelled first, so states emitted while the cubit closes do not reach a
// view being destroyed.
BleGatewayFirmwareUpdate::~BleGatewayFirmwareUpdate() {
  subscription_.cancel();
  if (popup_) popup_->remove();
  if (toast_) toast_->remove();
  cubit_->close();
}

// Created on first use and then reused, so the warning and the errors go through the same popup.
HalvexPopup& BleGatewayFirmwareUpdate::dialogs() {
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  return *popup_;
}

void BleGatewayFirmwareUpdate::resizeEvent(QResizeEvent* event) {
  // Only a change of screen type rebuilds the page, not every resize. Nothing is lost by it, as
  // the page is drawn from the cubit's current state.
  if (screenTypeOf(windowWidthOf(this)) != builtFor_) rebuild();
  // Once the page has been left, the header must not be set again, or its buttons would come back
  // after clearHeader() removed them.
  if (headerMobile_ && *headerMobile_ != isMobile(windowWidthOf(this)) && !left_) updateHeader(headerTitle_, headerClose_);
  QWidget::resizeEvent(event);
}

void BleGatewayFirmwareUpdate::rebuild() {
  const auto& state = cubit_->state();
  builtFor_ = screenTypeOf(windowWidthOf(this));
  // takeAt() gives the layout item to the caller, so both it and its widget are deleted here. The
  // members pointing at the old content, button and footer are set anew below.
  while (QLayoutItem* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* padded = new ResponsiveHorizontalPadding(
      makeBleGatewayFirmwareUpdateView(theme_, *texts_, state.firmwareUpdateStep, state.firmwareUpdateStatus, builtFor_));
  scroll->setWidget(padded);
  content_ = padded;
  column_->addWidget(scroll, 1);

  ButtonOptions options;
  std::function<void()> back;
  switch (state.firmwareUpdateStep) {
    case FirmwareUpdateStep::introduction:
      options.text = qtext(texts_->bleFirmwareUpdateStartUpdateButtonText());
      options.onPressed = [this] { cubit_->setFirmwareUpdateStep(); };
      back = [this] { cancelUpdateFlow(); };
      break;
    // During the transfer the finish button is visible but disabled, and back asks for
    // confirmation before anything is cancelled.
    case FirmwareUpdateStep::update:
      options.text = qtext(texts_->bleFirmwareUpdateFinishUpdateButtonText());
      options.isDisabled = true;
      options.onPressed = [] {};
      back = [this] { showBackNavigationWarning(); };
      break;
    case FirmwareUpdateStep::updateSuccessful:
      options.text = qtext(texts_->bleFirmwareUpdateFinishUpdateButtonText());
      // This step leaves back empty: the update is done, there is nothing to cancel, and the
      // button reports true.
      options.onPressed = [this] { navigateBack(true); };
      break;
  }
  stepButton_ = new PrimaryButton(theme_, options);
  footer_ = new HalvexModalFooter(theme_, {stepButton_}, back);
  column_->addWidget(footer_);
}

void BleGatewayFirmwareUpdate::updateHeader(const QString& title, std::function<void()> close) {
  // Title and close function are kept even without a ScreenCubit: resizeEvent() needs them to set
  // the header again, and pressHeaderClose() runs the stored function.
  headerClose_ = close;
  headerTitle_ = title;
  if (!screen_) return;
  const bool mobile = isMobile(windowWidthOf(this));
  // The old slots must be cleared while headerMobile_ still names the old layout, because
  // clearHeader() chooses by it. Going from mobile to tablet width, it empties the left and right
  // mobile widgets, and only then is the tablet button set.
  if (headerMobile_ && *headerMobile_ != mobile) clearHeader();
  headerMobile_ = mobile;
  if (mobile) {
    screen_->setMobileLeftWidget(std::make_shared<HeaderTitleContent>(
        HeaderTitleContent{title.toStdString(), std::string(texts_->bleFirmwareUpdateTitle())}));
    screen_->setMobileRightWidget(std::make_shared<HeaderButtonContent>(HeaderButtonContent{"", HalvexIcons::close, close}));
  } else {
    screen_->setTabletRightButton(
        std::make_shared<HeaderButtonContent>(HeaderButtonContent{std::string(texts_->close()), HalvexIcons::close, close}));
  }
}

void BleGatewayFirmwareUpdate::pressHeaderClose() {
  if (headerClose_) headerClose_();
}

void BleGatewayFirmwareUpdate::navigateBack(std::optional<bool> result) {
  // Only the first call counts. Back on the introduction leaves without a result and then cancels
  // the update; the cancelled state would call this again with false, which is dropped here.
  if (left_) return;
  left_ = true;
  clearHeader();
  if (onLeave_) onLeave_(result);
}

void BleGatewayFirmwareUpdate::clearHeader() {
  // An unset headerMobile_ means this page has not filled any header slot, so there is nothing to
  // take back.
  if (!screen_ || !headerMobile_) return;
  if (*headerMobile_) {
    screen_->setMobileLeftWidget(nullptr);
    screen_->setMobileRightWidget(nullptr);
  } else {
    screen_->setTabletRightButton(nullptr);
  }
}

// Does not leave the page itself. The cubit answers with a cancelled state, on which onState()
// calls navigateBack(false).
void BleGatewayFirmwareUpdate::cancelUpdateFlow() { fireAndForget(cubit_->cancelUpdate()); }

void BleGatewayFirmwareUpdate::onState(const BleGatewayFirmwareUpdateState& previous, const BleGatewayFirmwareUpdateState& next) {
  // A step change that arrives together with the cancelled flag is not drawn, since the page is
  // about to be left.
  if (next.firmwareUpdateStep != previous.firmwareUpdateStep && !next.firmwareUpdateCanceled) {
    rebuild();
    switch (next.firmwareUpdateStep) {
      case FirmwareUpdateStep::introduction: updateHeader(stepTitle(*texts_, next.firmwareUpdateStep), [this] { cancelUpdateFlow(); }); break;
      case FirmwareUpdateStep::update:
        updateHeader(stepTitle(*texts_, next.firmwareUpdateStep), [this] { showBackNavigationWarning(); });
        // The transfer is tied to entering the step, so further states within the same step do not
        // start it again.
        fireAndForget(cubit_->updateFirmware());
        break;
      case FirmwareUpdateStep::updateSuccessful: {
        updateHeader(stepTitle(*texts_, next.firmwareUpdateStep), [this] { navigateBack(true); });
        if (!toast_) toast_ = HalvexToast::of(this, theme_);
        ToastContent content;
        content.title = qtext(texts_->bleFirmwareUpdateUpdateSuccessfulText(next.installedVersion));
        toast_->showSuccessToast(content, kToastSeconds);
        break;
      }
    }
  }
  // Reacts only when the flag turns on. The return keeps an error carried by the same state from
  // opening a dialog over a page that is being left.
  if (next.firmwareUpdateCanceled && !previous.firmwareUpdateCanceled) {
    navigateBack(false);
    return;
  }
  // Comparing with the previous state keeps an error that later states still carry from opening
  // its dialog again. If a lost connection and a refusal are both new, only the lost connection is
  // shown.
  if (next.connectionException && next.connectionException != previous.connectionException) {
    showGatewayDisconnectedError();
  } else if (next.firmwareRefusal && next.firmwareRefusal != previous.firmwareRefusal) {
    showUpdateError(qtext(texts_->bleFirmwareUpdateRefusedErrorDialogTitle()),
                    qtext(texts_->bleFirmwareUpdateRefusedErrorDialogContent()));
  }
}

// The update goes on behind this warning. Continuing merely closes the popup; cancel closes it and
// then asks the cubit to cancel.
void BleGatewayFirmwareUpdate::showBackNavigationWarning() {
  auto* dialog = makeMessageDialog(
      theme_, new HalvexIcon(HalvexIcons::attention, 36, SemanticColors::light().warning.value),
      SemanticColors::light().warning.value, qtext(texts_->bleFirmwareUpdateBackNavigationDialogTitle()),
      qtext(texts_->bleFirmwareUpdateBackNavigationDialogContent()),
      {qtext(texts_->bleFirmwareUpdateContinueUpdateButtonText()), [this] { dialogs().remove(); }},
      DialogButton{qtext(texts_->cancel()), [this] {
                     dialogs().remove();
                     cancelUpdateFlow();
                   }});
  dialogs().show(dialog);
}

void BleGatewayFirmwareUpdate::showGatewayDisconnectedError() {
  showUpdateError(qtext(texts_->bleFirmwareUpdateDisconnectedErrorDialogTitle()),
                  qtext(texts_->bleFirmwareUpdateDisconnectedErrorDialogContent()));
}

void BleGatewayFirmwareUpdate::showUpdateError(const QString& title, const QString& text) {
  const QColor error = SemanticColors::light().error.value;
  // The icon is looked up by name and may not be found, in which case the unavailable icon takes
  // its place.
  auto converter = HalvexIcons::iconDataFromValue("converter");
  auto* dialog = makeMessageDialog(theme_, new HalvexIcon(converter.value_or(HalvexIcons::unavailable), 36, error), error,
                                   title, text,
                                   {qtext(texts_->ok()), [this] {
                                      // OK is the only button, so confirming an error always
                                      // cancels the update, and the page is then left with false.
                                      cancelUpdateFlow();
                                      dialogs().remove();
                                    }});
  dialogs().show(dialog);
}

// In the update step neither branch applies, so the key does nothing and the transfer goes on; the
// header and footer buttons show the warning there instead.
void BleGatewayFirmwareUpdate::requestBack() {
  const auto step = cubit_->state().firmwareUpdateStep;
  if (step == FirmwareUpdateStep::introduction) {
    // The back goes through: the route is gone without a result, and the update is cancelled.
    navigateBack(std::nullopt);
    fireAndForget(cubit_->cancelUpdate());
  } else if (step == FirmwareUpdateStep::updateSuccessful) {
    navigateBack(true);
  }
}

void BleGatewayFirmwareUpdate::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    requestBack();
    // Accepted even when requestBack() did nothing, so that the key does not travel on to a parent
    // widget and close something there in the middle of a transfer.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace halvex::ui
