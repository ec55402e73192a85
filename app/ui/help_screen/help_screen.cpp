/*
 * Lays out the help page: an optional maintenance card, the card of help resources and the two bus
 * troubleshooting rows. Taps start cubit tasks without waiting for them. An opening that fails
 * comes back through whenNotOpened and may lead to a dialog, whereas a failed monitor launch
 * arrives on the cubit's state stream and raises a toast. The resource card redraws itself when
 * the availability check emits its list.
 */
#include "ui/help_screen/help_screen.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/desktop_opening.h"

namespace halvex::ui {

using namespace ui_library;
using app_configuration::HelpResourceType;

namespace {
struct ResourceLook {
  Glyph icon;
  QString text;
};

// The return after the switch serves a value outside the four cases: it gets the faq icon and an
// empty title.
ResourceLook lookOf(HelpResourceType type, const l10n::AppLocalizations& t) {
  switch (type) {
    case HelpResourceType::quickGuide: return {59856, qtext(t.quickGuide())};
    case HelpResourceType::howToVideos: return {59855, qtext(t.howToVideos())};
    case HelpResourceType::faq: return {59709, qtext(t.faq())};
    case HelpResourceType::contactSupport: return {59795, qtext(t.contactSupport())};
  }
  return {59709, QString()};
}

// Runs `onNotOpened` with where it points when the opening did not open and `guard` still exists.
QCoro::Task<void> whenNotOpened(QCoro::Task<HelpOpening> opening, QPointer<QObject> guard,
                                std::function<void(const std::string&)> onNotOpened) {
  // The arguments are taken by value because they must live in the coroutine across this wait. The
  // widget may be destroyed meanwhile, which turns the guard null; it is tested before the
  // callback, since the callback uses that widget.
  const HelpOpening outcome = co_await std::move(opening);
  if (!outcome.opened && guard && onNotOpened) onNotOpened(outcome.where);
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #C4C4C4;");
  return line;
}

// The resource rows pass an icon, the troubleshooting rows pass none and start with their title.
ListItem* row(const Theme& theme, std::optional<Glyph> icon, QString text, std::function<void()> onTap) {
  ListItemOptions options;
  if (icon) options.leading = new HalvexIcon(*icon, 36);
  options.title = text;
  options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 36);
  options.onTap = std::move(onTap);
  options.position = ListItemPosition::standalone;
  return new ListItem(theme, options);
}
}  // namespace

HelpResourcesWidget::HelpResourcesWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<HelpResourcesCubit> cubit,
                                         std::function<void(const std::string&)> onNotOpened,
                                         QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), onNotOpened_(std::move(onNotOpened)) {
  setObjectName("helpResources");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Listening starts before the first build; the cubit's initial state already has all four types,
  // so rows are visible before the check has answered.
  subscription_ = cubit_->stream().listen([this](const HelpResourceList&) { rebuild(); });
  rebuild();
}

HelpResourcesWidget::~HelpResourcesWidget() { subscription_.cancel(); }

// Reads the titles from the row widgets that exist now, not from the cubit's state, so it tells
// what is really displayed.
QStringList HelpResourcesWidget::rowTitles() const {
  QStringList titles;
  for (auto* item : findChildren<ListItem*>()) {
    if (item->titleText()) titles << item->titleText()->text();
  }
  return titles;
}

void HelpResourcesWidget::rebuild() {
  if (card_) {
    layout()->removeWidget(card_);
    // Deleted at once rather than later: rowTitles() searches the children and would otherwise
    // still find the old rows beside the new ones.
    delete card_;
  }
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (auto type : cubit_->state()) {
    const auto look = lookOf(type, *texts_);
    auto cubit = cubit_;
    column->addWidget(row(theme_, look.icon, look.text, [this, cubit, type] {
      // Passing this as the guard drops the outcome if the widget is gone by the time the launch
      // has answered.
      fireAndForget(whenNotOpened(cubit->launchHelpResource(type), this, onNotOpened_));
    }));
    // Each row is followed by a line, the last one included.
    column->addWidget(divider());
  }
  card_ = new LabeledCard(theme_, qtext(texts_->helpResources()), rows, nullptr, std::nullopt);
  layout()->addWidget(card_);
}

HelpScreen::HelpScreen(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                       std::shared_ptr<HelpScreenCubit> cubit, std::shared_ptr<HelpResourcesCubit> resources,
                       QWidget* maintenanceCard, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)) {
  setObjectName("helpScreen");
  const auto& t = *texts_;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The card may be null; otherwise the layout places it in the page, which then owns it as its
  // parent.
  if (maintenanceCard) column->addWidget(maintenanceCard);
  column->addSpacing(24);
  resources_ = new HelpResourcesWidget(theme_, texts_, resources, [this](const std::string& address) {
    // A failed opening leads to the dialog only when the desktop has no opener; with one present,
    // the failure shows nothing here.
    if (cubit_->openerMissing()) showNoOpenerDialog(OpenedThing::webPage, address);
  });
  column->addWidget(resources_);
  column->addSpacing(32);
  column->addWidget(new StyledText(qtext(t.qvBusTroubleshooting()), theme_.textTheme.titleSmall, 1));
  column->addSpacing(8);
  auto* troubleshooting = new QWidget;
  auto* rows = new QVBoxLayout(troubleshooting);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto screenCubit = cubit_;
  // Captures the cubit and not the screen, so nothing in the tap depends on the screen while the
  // monitor runs. A failure comes back through the subscription below.
  auto* launch = row(theme_, std::nullopt, qtext(t.launchQvBusMonitor()),
                     [screenCubit] { fireAndForget(screenCubit->launchQvBusMonitor()); });
  launch->setObjectName("launchQvBusMonitor");
  rows->addWidget(launch);
  rows->addWidget(divider());
  auto* logs = row(theme_, std::nullopt, qtext(t.viewQvMonitorLogFiles()),
                   [this, screenCubit] {
                     // The screen is the guard here, as the callback uses its cubit and its
                     // dialog.
                     fireAndForget(whenNotOpened(screenCubit->viewQvMonitorLogFiles(), this, [this](const std::string& folder) {
                       if (cubit_->openerMissing()) showNoOpenerDialog(OpenedThing::folder, folder);
                     }));
                   });
  logs->setObjectName("viewQvMonitorLogFiles");
  rows->addWidget(logs);
  column->addWidget(new PlainCard(theme_, troubleshooting));
  column->addSpacing(24);
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the page follow the width of the scroll area; without it the page would keep its own size
  // when the window changes.
  scroll->setWidgetResizable(true);
  scroll->setWidget(new ResponsiveHorizontalPadding(new HorizontallyCenteredLayout(page)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  subscription_ = cubit_->stream().listen([this](const HelpScreenState& state) {
    // Each failed launch emits a raised and then a cleared state; skipping the cleared one gives
    // one toast per failure.
    if (!state.qvBusMonitorLaunchFailed) return;
    // Obtained on the first failure and reused afterwards; the close handler relies on it being
    // set.
    if (!toast_) toast_ = HalvexToast::of(this, theme_);
    ToastContent content;
    content.title = qtext(texts_->qvBusMonitorErrorToastTitle());
    content.content = qtext(texts_->qvBusMonitorErrorToastContent());
    content.icon = HalvexIcons::attention;
    content.onClosePressed = [this] { toast_->remove(); };
    toast_->showErrorToast(content);
  });
  // Started last, when the resource card is already listening, so its answer cannot be missed.
  fireAndForget(resources->checkHelpResources());
}

// The stream handler uses this screen and the cubit is shared, so the subscription must end before
// the screen does.
HelpScreen::~HelpScreen() { subscription_.cancel(); }

// Opening links and folders is the desktop's job; without its opener a tap would do nothing at all.
void HelpScreen::showNoOpenerDialog(OpenedThing thing, const std::string& where) {
  showNotOpened(dialog_, this, theme_, *texts_, DesktopOpening::nothingInstalled, thing, QString::fromStdString(where));
}

// Null before a dialog has been made and also while an existing one is not shown, so a result
// means the popup is on screen.
QWidget* HelpScreen::noOpenerDialog() const { return dialog_ && dialog_->isShown() ? dialog_->popup() : nullptr; }

}  // namespace halvex::ui
