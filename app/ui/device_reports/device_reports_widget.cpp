/*
 * Turns every state of the reports cubit into a freshly built list of cards and acts on what
 * changed since the state before. The constructor builds the frame once, modal or page, and leaves
 * an empty holder in it; each state then goes through render, which swaps the holder's content,
 * and after that through react, which opens files, shows toasts and asks about the cloud
 * connection. Presses go back to the cubit, whose next state redraws the view. Popups and the
 * toast are created on first need and kept for reuse, so a pointer being set doesn't mean that
 * something is on screen.
 */
#include "ui/device_reports/device_reports_widget.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/screen_kit.h"
#include "ui/screen_layout/screen_cubit.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// A card with a text and one primary button, which shows a loader while its call runs.
QWidget* actionCard(const Theme& theme, const QString& text, const QString& buttonText, bool busy, bool disabled,
                    std::function<void()> onPressed, const QString& name) {
  // The busy and disabled flags are separate because the caller disables every card while one call
  // runs, but puts the spinner only on the card that started it.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(new StyledText(text, theme.textTheme.bodyLarge, 2), 1);
  ButtonOptions options;
  options.onPressed = std::move(onPressed);
  options.text = buttonText;
  options.isDisabled = disabled;
  if (busy) {
    auto* loader = new HalvexSpinner(theme);
    loader->setFixedSize(20, 20);
    options.leading = loader;
  }
  auto* button = new PrimaryButton(theme, options);
  button->setObjectName(name);
  layout->addWidget(button);
  auto* card = new PlainCard(theme, row);
  card->setObjectName(name + "Card");
  return card;
}

}  // namespace

// The first state is only rendered, not passed to react, so drawing it opens no file and shows no
// toast.
DeviceReportsWidget::DeviceReportsWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<DeviceReportsCubit> cubit, Options options, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), options_(std::move(options)) {
  setObjectName("deviceReports");
  holder_ = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (options_.inModal) {
    ModalOptions modal;
    modal.title = options_.title;
    modal.onClose = options_.onClose;
    modal.body = holder_;
    modal.minWidth = 480;
    modal.maxWidth = 480;
    modal.minHeight = 560;
    layout->addWidget(new Modal(theme_, std::move(modal)));
  } else {
    auto* header = new QHBoxLayout;
    header->addWidget(makeBackButton(theme_, options_.onClose));
    header->addSpacing(8);
    header->addWidget(new StyledText(options_.title, theme_.textTheme.titleMedium, 1), 1);
    layout->addLayout(header);
    layout->addWidget(holder_, 1);
  }
  // The listeners hold a QPointer, which turns null when the widget is destroyed, so a late state
  // is dropped instead of reaching a dead object.
  QPointer<DeviceReportsWidget> self(this);
  subscription_ = cubit_->stream().listen([self](const DeviceReportsState& state) {
    if (!self) return;
    // Must be a copy taken before render, since render overwrites shown_. With a reference, react
    // would compare the new state with itself and never see a change.
    const DeviceReportsState previous = self->shown_;
    self->render(state);
    self->react(previous, state);
  });
  render(cubit_->state());
  if (auto screen = options_.screen) {
    auto onHome = [](const ScreenState& s) { return s.tab == s.homeTab(); };
    // The cubit's state starts with the home tab shown, so only the opposite has to be reported
    // here.
    if (!onHome(screen->state())) cubit_->onTabChanged(false);
    tabSubscription_ = screen->stream().map(onHome).listen([self](const bool& homeTabShown) {
      if (self && self->cubit_->state().homeTabShown != homeTabShown) self->cubit_->onTabChanged(homeTabShown);
    });
  }
}

// The subscriptions end first, so that no state can bring up a new toast or popup while the shown
// ones are being removed.
DeviceReportsWidget::~DeviceReportsWidget() {
  subscription_.cancel();
  tabSubscription_.cancel();
  if (toast_) toast_->remove();
  if (popup_) popup_->remove();
  if (notOpened_) notOpened_->remove();
}

QWidget* DeviceReportsWidget::cloudConnectionDialog() const {
  if (!popup_ || !popup_->isShown()) return nullptr;
  return popup_->popup()->content();
}

QWidget* DeviceReportsWidget::notOpenedMessage() const {
  if (!notOpened_ || !notOpened_->isShown()) return nullptr;
  return notOpened_->popup()->content();
}

// The old body is hidden at once but deleted later: a press on one of its buttons can lead to this
// call, and that button must outlive its own click handler.
void DeviceReportsWidget::render(const DeviceReportsState& state) {
  shown_ = state;
  if (body_) {
    holder_->layout()->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body(state);
  holder_->layout()->addWidget(body_);
  body_->show();
}

// Loading wins over everything else, then a missing list, then the cards. A list that is present
// but empty counts as a list: the create card is shown with no download cards below it.
QWidget* DeviceReportsWidget::body(const DeviceReportsState& state) {
  const auto& t = *texts_;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(16);
  auto* heading = new StyledText(qtext(t.availableReports()), theme_.textTheme.titleMedium, 1);
  heading->setObjectName("availableReports");
  column->addWidget(heading);
  if (state.loadingReports) {
    auto* spinner = new HalvexSpinner(theme_);
    spinner->setObjectName("reportsLoader");
    spinner->setAccessibleName(qtext(t.circularProgressIndicator()));
    column->addWidget(new PlainCard(theme_, spinner));
  } else if (!state.reportsToDownload) {
    if (options_.inModal) column->addSpacing(96);
    auto* icon = new HalvexIcon(0xE97C, 64, QColor::fromRgba(0xFF787878));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // A list that could not be fetched says why, not that there is nothing.
    const QString says = state.listFailure ? qtext(messageOf(*state.listFailure, t)) : qtext(t.noReportsAvailable());
    auto* empty = new StyledText(says,
                                 theme_.textTheme.bodyLarge.withColor(QColor::fromRgba(0xFF787878)).withSize(16), 0, Qt::AlignCenter);
    empty->setObjectName("noReportsAvailable");
    column->addWidget(empty);
  } else {
    // One running call blocks all the buttons. With three reports and the second downloading, all
    // four are disabled and only the second report's shows the spinner.
    const bool busy = state.creatingCommissioningReport || state.downloadingReport.has_value();
    // The buttons hold the cubit weakly, so a press after it is gone does nothing.
    std::weak_ptr<DeviceReportsCubit> weak = cubit_;
    column->addWidget(actionCard(theme_, qtext(t.commissioningReport()), qtext(t.create()), state.creatingCommissioningReport,
                                 busy, [weak] { if (auto c = weak.lock()) fireAndForget(c->onCreateCommissioningReport()); },
                                 "createReport"));
    int index = 0;
    for (const auto& report : state.orderedReports()) {
      const bool thisOne = state.downloadingReport == report.id;
      // The report is captured by value, because the ordered list lives only as long as this loop.
      // The number in the object name follows the shown order, starting at 0.
      column->addWidget(actionCard(theme_, qtext(translatedName(report.type, t)), qtext(t.download()), thisOne, busy,
                                   [weak, report] { if (auto c = weak.lock()) fireAndForget(c->onDownloadReport(report)); },
                                   "downloadReport" + QString::number(index++)));
    }
  }
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(page);
  return scroll;
}

void DeviceReportsWidget::react(const DeviceReportsState& previous, const DeviceReportsState& state) {
  // Compared with the previous state, so that a later state still carrying the same path doesn't
  // open the file again.
  if (state.pdfFile && state.pdfFile != previous.pdfFile) fireAndForget(open(*state.pdfFile));
  // Unlike the file, a failure isn't compared: each state that carries one shows the toast.
  if (state.exception) {
    if (!toast_) toast_ = std::make_unique<HalvexToast>(this, theme_);
    ToastContent content;
    content.title = qtext(messageOf(*state.exception, *texts_));
    content.icon = HalvexIcons::attention;
    HalvexToast* toast = toast_.get();
    content.onClosePressed = [toast] { toast->remove(); };
    toast_->showErrorToast(content);
  }
  const bool cloudOffOnHome = !state.cloudConnectionEnabled && state.homeTabShown;
  // Asks only when one of the two flags has just changed, so a state that merely reports loading
  // doesn't bring a dismissed dialog back. If the connection goes off on another tab, nothing is
  // asked until the home tab returns.
  const bool changed = state.cloudConnectionEnabled != previous.cloudConnectionEnabled || state.homeTabShown != previous.homeTabShown;
  if (changed && cloudOffOnHome && !cloudConnectionDialog()) askToEnableCloudConnection();
}

// The path is taken by value because it is needed again after the wait, when the caller's state
// may be gone. The local cubit pointer keeps the cubit alive meanwhile, and self tells whether the
// widget still exists.
QCoro::Task<void> DeviceReportsWidget::open(std::filesystem::path file) {
  QPointer<DeviceReportsWidget> self(this);
  auto cubit = cubit_;
  auto opening = cubit->openPdf(file);
  const auto outcome = co_await std::move(opening);
  // A saved report nothing opened would look as if Create or Download did nothing.
  if (!self || !outcome || *outcome == DesktopOpening::opened) co_return;
  showNotOpened(self->notOpened_, self, self->theme_, *self->texts_, *outcome, OpenedThing::pdfFile,
                QString::fromStdString(file.string()));
}

void DeviceReportsWidget::askToEnableCloudConnection() {
  if (!cubit_->settings()) return;
  // Made here, where the view sits in its window: the popup covers the window.
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  QPointer<DeviceReportsWidget> self(this);
  auto closePopup = [self] {
    if (self && self->popup_) self->popup_->remove();
  };
  // The popup goes first, since onClose may take down the view that owns it.
  auto cancel = [self, closePopup] {
    closePopup();
    if (self && self->options_.onClose) self->options_.onClose();
  };
  popup_->show(makeEnableCloudConnectionDialog(theme_, *texts_, cubit_->settings(), closePopup, cancel));
}

}  // namespace halvex::ui
