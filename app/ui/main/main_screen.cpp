/*
 * Builds the main window's content: a stack with one navigator per tab inside the screen layout,
 * and over it the banners, a bus warning toast and popups for the error log and the version
 * dialog. The main cubit drives banners, toast and error log; the screen cubit drives the visible
 * tab and also clears the toast on the way home. lastMain_ and lastTab_ hold the previously seen
 * states, so that toast and log react to changes and not to every emission. Toast and popups are
 * created on first use and then reused.
 */
#include "ui/main/main_screen.h"

#include "ui/error_log/error_log_views.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/screen_layout/screen_layout_view.h"

namespace halvex::ui {

using namespace ui_library;

HalvexBanner::HalvexBanner(const Theme& theme, BannerModel model, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      style_(theme.textTheme.labelSmall.withColor(Qt::white)),
      model_(std::move(model)),
      onTap_(std::move(onTap)) {
  // The object name derives from the text: "DEMO" gives "demoBanner".
  setObjectName(QString::fromStdString(model_.text).toLower() + "Banner");
  setFixedSize(48, 20);
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

// Traces the outline clockwise from the top left. A curved corner stops 4 short of the corner
// point and bends round it as the control point; the top corners stay square.
void HalvexBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const double r = 4;
  QPainterPath path;
  path.moveTo(box.topLeft());
  path.lineTo(box.topRight());
  if (model_.curvedBottomRight) {
    path.lineTo(box.right(), box.bottom() - r);
    path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
  } else {
    path.lineTo(box.bottomRight());
  }
  if (model_.curvedBottomLeft) {
    path.lineTo(box.left() + r, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
  } else {
    path.lineTo(box.bottomLeft());
  }
  path.closeSubpath();
  painter.fillPath(path, QColor::fromRgba(model_.argb));
  painter.setPen(style_.resolvedColor());
  painter.setFont(style_.font());
  painter.drawText(box, Qt::AlignCenter, QString::fromStdString(model_.text));
}

// The tap counts only if the button is released inside the banner, so dragging off it cancels.
void HalvexBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

MainScreen::MainScreen(MainScreenDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName("mainScreen");
  tabStack_ = new QStackedWidget;
  tabStack_->setObjectName("tabStack");
  // A copy: building a tab's first route may emit a new screen state, which frees the old list.
  const auto tabs = d_.screen->state().tabs;
  for (const auto& tab : tabs) {
    RouteBuilder builder = d_.routes.count(tab->kind()) ? d_.routes.at(tab->kind()) : RouteBuilder{};
    // A tab kind without a route builder, or with an empty one, gets blank pages, so each tab
    // still has a navigator in the map.
    if (!builder) builder = [](const std::string&, const RouteArguments&) { return new QWidget; };
    auto* navigator = new NavigatorView(tab->navigator(), builder);
    navigators_[tab->kind()] = navigator;
    tabStack_->addWidget(navigator);
  }
  auto screen = d_.screen;
  std::function<void()> onConnectDevice = d_.onConnectDevice;
  // The fallback holds the screen cubit and not this widget.
  if (!onConnectDevice) onConnectDevice = [screen] { fireAndForget(connectDeviceReset(screen, {})); };
  layout_ = new ScreenLayoutView(d_.theme, d_.texts, d_.screen, d_.navigation, tabStack_, onConnectDevice);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(layout_);

  bannerRow_ = new QWidget(this);
  bannerRow_->setObjectName("bannerRow");
  auto* row = new QHBoxLayout(bannerRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // The starting states count as already seen: an error log or bus collision present now raises
  // nothing until it changes.
  lastMain_ = d_.main->state();
  lastTab_ = d_.screen->state().tab;
  subscriptions_.add(d_.main->stream().listen([this](const MainState& state) {
    // The old state is kept for the comparisons, and lastMain_ is replaced before the calls below
    // because the toast and banner updates read it.
    const MainState previous = lastMain_;
    lastMain_ = state;
    if (state.errorLogs != previous.errorLogs && state.errorLogs) showErrorLog(*state.errorLogs);
    if (state.externalQvBusMasterActive != previous.externalQvBusMasterActive) updateBusMasterToast();
    rebuildBanners();
  }));
  subscriptions_.add(d_.screen->stream().listen([this](const ScreenState& state) {
    if (state.tab != lastTab_) {
      lastTab_ = state.tab;
      // Home shows no bus warning, so arriving there removes it. The toast's "show error" button
      // relies on this: it only switches the tab.
      if (state.tab->kind() == TabKind::home && toast_) toast_->remove();
    }
    // Runs on every emission, since the visible tabs can change while the current tab stays the
    // same.
    showCurrentTab();
  }));
  showCurrentTab();
  rebuildBanners();
  // Registered last, when the widgets that the delegate and listener calls work on exist.
  d_.screen->setDelegate(this);
  if (d_.windowManager) d_.windowManager->addListener(this);
}

MainScreen::~MainScreen() {
  subscriptions_.cancelAll();
  // Another screen may have become the delegate in the meantime; only this screen's own
  // registration is cleared.
  if (d_.screen->delegate() == this) d_.screen->setDelegate(nullptr);
  if (d_.windowManager) d_.windowManager->removeListener(this);
}

void MainScreen::showCurrentTab() {
  const auto& state = d_.screen->state();
  const auto visible = state.visibleTabs();
  // A current tab that is not visible (the feed switched off) shows the home stack.
  const bool isVisible = std::find(visible.begin(), visible.end(), state.tab) != visible.end();
  const TabKind kind = isVisible ? state.tab->kind() : TabKind::home;
  // at() throws for a kind without a navigator, so the tabs present at construction must include
  // home and every kind shown later.
  tabStack_->setCurrentWidget(navigators_.at(kind));
}

std::vector<HalvexBanner*> MainScreen::banners() const {
  std::vector<HalvexBanner*> list;
  for (auto* child : bannerRow_->findChildren<HalvexBanner*>(QString(), Qt::FindDirectChildrenOnly)) list.push_back(child);
  return list;
}

void MainScreen::rebuildBanners() {
  for (auto* banner : banners()) {
    bannerRow_->layout()->removeWidget(banner);
    // Deleted at once and not later: banners() searches the children, and a leftover would still
    // be found there.
    delete banner;
  }
  for (const auto& model : bannersOf(lastMain_)) {
    auto toggle = model.tapTogglesStatistics ? d_.toggleStatistics : std::function<void()>{};
    auto* banner = new HalvexBanner(d_.theme, model, toggle, bannerRow_);
    bannerRow_->layout()->addWidget(banner);
    banner->show();  // now, so that the row is measured with it
  }
  placeBanners();
}

// The layout is activated first so that the row takes its new size before its position is worked
// out from it. Two banners of 48 make the row 96 wide; in a window of 1280 it starts at 1280 - 16
// - 96 = 1168. Raising keeps it above the screen layout.
void MainScreen::placeBanners() {
  bannerRow_->layout()->activate();
  bannerRow_->adjustSize();
  bannerRow_->move(width() - 16 - bannerRow_->width(), 0);
  bannerRow_->raise();
}

void MainScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBanners();
}

HalvexToast& MainScreen::toastHandle() {
  if (!toast_) toast_ = HalvexToast::of(this, d_.theme);
  return *toast_;
}

// Brings the toast in line with the bus state and the current tab: shown only when another master
// is active and the tab is not home, else removed. It is called on a change of the bus state, so
// leaving home during a collision does not bring the toast up.
void MainScreen::updateBusMasterToast() {
  const bool onHome = d_.screen->state().tab->kind() == TabKind::home;
  if (onHome || !lastMain_.externalQvBusMasterActive) {
    if (toast_) toast_->remove();
    return;
  }
  const auto& t = *d_.texts;
  ButtonOptions showError;
  showError.text = qtext(t.externalQvMasterActiveErrorToastShowError());
  auto screen = d_.screen;
  showError.onPressed = [screen] { screen->setTab(screen->state().homeTab()); };
  ButtonOptions ignore;
  ignore.text = qtext(t.externalQvMasterActiveErrorToastIgnore());
  // "Ignore" and the close button remove the toast but leave the state alone; it returns when the
  // bus state next turns active away from home.
  ignore.onPressed = [this] { toastHandle().remove(); };
  ToastContent content;
  content.title = qtext(t.busCollision());
  content.content = qtext(t.externalQvBusMasterActiveError());
  content.icon = HalvexIcons::attention;
  content.onClosePressed = [this] { toastHandle().remove(); };
  content.primaryButton = new PrimaryButton(d_.theme, showError);
  content.secondaryButton = new SecondaryButton(d_.theme, ignore);
  toastHandle().showWarningToast(content, 86400);
}

void MainScreen::showErrorLog(const ErrorLogData& log) {
  // One log at a time: a log that arrives while another is open is not displayed, and closing does
  // not bring it up.
  if (errorLogOpen_) return;
  errorLogOpen_ = true;
  if (!errorLogPopup_) errorLogPopup_ = HalvexPopup::of(this, d_.theme);
  auto close = [this] {
    errorLogPopup_->remove();
    errorLogOpen_ = false;
  };
  // The width is read once, on opening: the two desktop classes get the modal, narrower windows
  // the full screen. Resizing later does not swap them.
  const double width = windowWidthOf(this);
  if (ui_library::isDesktop(width) || ui_library::isDesktopLarge(width))
    errorLogPopup_->show(new ErrorLogModal(d_.theme, *d_.texts, log.logsOnErrorLogScreen, close));
  else
    errorLogPopup_->show(new ErrorLogScreen(d_.theme, *d_.texts, log, close));
}

void MainScreen::showVersionCheckerScreen(bool asDialog) {
  if (!asDialog) {
    if (d_.showVersionCheckerRoute) d_.showVersionCheckerRoute();
    return;
  }
  // A second request while the dialog is open does nothing, as does one without a dialog factory.
  // The flag is set before the factory runs, so a request made during building is also stopped.
  if (versionDialogOpen_ || !d_.versionCheckerDialog) return;
  versionDialogOpen_ = true;
  if (!versionPopup_) versionPopup_ = HalvexPopup::of(this, d_.theme);
  versionPopup_->show(d_.versionCheckerDialog([this] { dismissVersionCheckerScreen(); }));
}

// Clears the flag even if no popup was ever made, so the next request can open the dialog.
void MainScreen::dismissVersionCheckerScreen() {
  versionDialogOpen_ = false;
  if (versionPopup_) versionPopup_->remove();
}

bool MainScreen::isMobile() const { return ui_library::isMobile(windowWidthOf(this)); }

void MainScreen::onWindowClose() {
  // The close itself goes on; a failure here reaches the uncaught-error handling.
  if (d_.usb) fireAndForget(d_.usb->close());
}

}  // namespace halvex::ui
