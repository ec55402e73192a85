/*
 * Supplies parts that pages are put together from: a header row with a back button, a box that
 * builds its content per width class, a wrapper that drops the keyboard focus, two warning dialogs
 * and an opener for the terms page. The header and the adaptive box both choose their form from
 * the window's width in the constructor and check it again on each resize, acting only when the
 * class has changed. The two dialogs come from one helper and differ in texts, callbacks and
 * object name.
 */
#include "ui/common/screen_kit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "application/env/env.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "shared/async/tasks.h"
#include "shared/base/url_launcher.h"
#include "ui/common/common_widgets.h"
#include "ui/navigation/navigator_view.h"

namespace halvex::ui {

using namespace ui_library;

// The walk starts at the widget itself, so a navigator view finds its own stack, and the innermost
// of several nested navigators wins. Outside a navigator the result is null, which callers must
// check.
RouteStack* nearestRouteStack(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (const auto* navigator = qobject_cast<const NavigatorView*>(w)) return &navigator->stack();
  }
  return nullptr;
}

namespace {
// A line in the divider colour, drawn as the widget's background.
QWidget* dividerLine(QColor color) {
  auto* line = new QWidget;
  line->setObjectName("backButtonHeaderDivider");
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, color);
  line->setPalette(palette);
  return line;
}
}  // namespace

BackButtonHeader::BackButtonHeader(const Theme& theme, Options options, QWidget* parent) : QWidget(parent) {
  setObjectName("backButtonHeader");
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 32, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Without a callback the button pops the nearest navigator.
  auto onBack = std::move(options.onBack);
  // The navigator is looked up at the click, not here, because the header may not yet have its
  // place in the widget tree while it is being built. The guarded pointer turns null when the
  // header is destroyed, and the fallback then does nothing.
  QPointer<BackButtonHeader> self(this);
  auto* back = makeBackButton(theme, [self, onBack] {
    if (onBack) {
      onBack();
    } else if (self) {
      if (RouteStack* stack = nearestRouteStack(self)) stack->maybePop();
    }
  });
  back->setObjectName("backButton");
  row->addWidget(back, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  TextStyle titleStyle = theme.textTheme.titleSmall;
  titleStyle.color = theme.colorScheme.primary;
  auto* title = new StyledText(options.title, titleStyle);
  title->setObjectName("backButtonHeaderTitle");
  row->addWidget(title, 0, Qt::AlignVCenter);
  // The stretch takes the free width, which pushes the trailing element and the subtitle to the
  // right edge.
  row->addStretch(1);
  if (options.trailing) row->addWidget(options.trailing, 0, Qt::AlignVCenter);
  TextStyle subtitleStyle = theme.textTheme.bodyLarge;
  subtitleStyle.color = QColor::fromRgba(0xFF787878);
  auto* subtitle = new StyledText(options.subtitle, subtitleStyle, 1, Qt::AlignRight | Qt::AlignVCenter);
  subtitle->setObjectName("backButtonHeaderSubtitle");
  row->addWidget(subtitle, 0, Qt::AlignVCenter);
  column->addLayout(row);
  column->addSpacing(16);
  divider_ = dividerLine(QColor::fromRgba(0xFFC4C4C4));
  column->addWidget(divider_);
  // The space below the divider is a widget rather than layout spacing so that it can be hidden
  // together with the line; on mobile widths the header then ends after the 16 below the row.
  dividerGap_ = new QWidget;
  dividerGap_->setFixedHeight(32);
  column->addWidget(dividerGap_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(options.padded ? new ResponsiveHorizontalPadding(header) : header);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // A first choice from the width known at construction; resizeEvent() corrects it once the header
  // has its real size.
  const bool wide = !isMobile(windowWidthOf(this));
  divider_->setVisible(wide);
  dividerGap_->setVisible(wide);
}

// Asks for the explicitly set state, not isVisible(), which would be false for as long as the
// window itself is not shown and would make resizeEvent() see a change where there is none.
bool BackButtonHeader::showsDivider() const { return !divider_->isHidden(); }

void BackButtonHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = !isMobile(windowWidthOf(this));
  if (wide != showsDivider()) {
    divider_->setVisible(wide);
    dividerGap_->setVisible(wide);
  }
}

AdaptiveBuilder::AdaptiveBuilder(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The first build happens here, so content() can be used before the widget is ever shown. The
  // builder must therefore be callable from the start.
  rebuild(screenTypeOf(windowWidthOf(this)));
}

void AdaptiveBuilder::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const ScreenType type = screenTypeOf(windowWidthOf(this));
  if (builtFor_ != type) rebuild(type);
}

void AdaptiveBuilder::rebuild(ScreenType type) {
  // Recorded before the builder runs, so a resize that arrives during the build compares against
  // the new class and does not build a second time.
  builtFor_ = type;
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    // The old content may still be handling an event further up the call stack, so it is only
    // hidden now and deleted once control is back in the event loop.
    content_->deleteLater();
  }
  // The builder may return null; the box then stays empty until the class changes again.
  content_ = builder_(type);
  if (content_) {
    layout()->addWidget(content_);
    // Shown now, not when the layout gets round to it: its size matters at once.
    if (isVisible()) content_->show();
  }
}

RemovePrimaryFocusOnTap::RemovePrimaryFocusOnTap(QScrollArea* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  // The scroll area takes presses for itself; the ones it does not use end here.
  child_->viewport()->installEventFilter(this);
}

bool RemovePrimaryFocusOnTap::eventFilter(QObject* watched, QEvent* event) {
  // Only the focus is dropped here. The event goes on to the scroll area, as the base filter does
  // not consume it.
  if (watched == child_->viewport() && event->type() == QEvent::MouseButtonPress) removeFocus();
  return QWidget::eventFilter(watched, event);
}

// Covers presses that reach the wrapper itself instead of the viewport.
void RemovePrimaryFocusOnTap::mousePressEvent(QMouseEvent* event) {
  removeFocus();
  QWidget::mousePressEvent(event);
}

void RemovePrimaryFocusOnTap::removeFocus() {
  // The focus widget is looked up in the whole application, so a field outside the scrolling child
  // loses its focus too.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QGuiApplication::inputMethod()->hide();
}

namespace {
// Both callbacks move into their buttons, and an empty one is passed on as it is. The caller gets
// the dialog without an object name and sets its own.
HalvexDialog* twoButtonWarning(const Theme& theme, const QString& title, const QString& content, const QString& primaryText,
                               std::function<void()> onPrimary, const QString& secondaryText,
                               std::function<void()> onSecondary) {
  HalvexDialogOptions options;
  options.icon = new HalvexIcon(HalvexIcons::attention, 36, theme.semanticColors().warning.value);
  ButtonOptions primary;
  primary.text = primaryText;
  primary.onPressed = std::move(onPrimary);
  options.primaryButton = new PrimaryButton(theme, primary);
  ButtonOptions secondary;
  secondary.text = secondaryText;
  secondary.onPressed = std::move(onSecondary);
  options.secondaryButton = new SecondaryButton(theme, secondary);
  return HalvexDialog::warning(theme, title, new StyledText(content, theme.dialogContentStyle, 0), options);
}
}  // namespace

HalvexDialog* makeEnableCloudConnectionDialog(const Theme& theme, const l10n::AppLocalizations& t,
                                              std::shared_ptr<settings::GeneralSettingsServices> settings,
                                              std::function<void()> onEnabled, std::function<void()> onCancel) {
  // The lambda holds its own share of the settings service, which keeps the service alive for as
  // long as the button can be pressed. The pointer must not be null, as it is used without a
  // check.
  auto enable = [settings, onEnabled = std::move(onEnabled)] {
    fireAndForget(settings->setCloudConnectionEnabled(true));
    if (onEnabled) onEnabled();
  };
  auto* dialog = twoButtonWarning(theme, qtext(t.enableCloudConnection()), qtext(t.pleaseEnableCloudConnectionToProceed()),
                                  qtext(t.enable()), std::move(enable), qtext(t.cancel()), std::move(onCancel));
  dialog->setObjectName("enableCloudConnectionDialog");
  return dialog;
}

HalvexDialog* makeNoInternetConnectionDialog(const Theme& theme, const l10n::AppLocalizations& t,
                                             std::function<void()> onRetry, std::function<void()> onCancel) {
  auto* dialog = twoButtonWarning(theme, qtext(t.noInternetConnectionTitle()), qtext(t.noInternetConnectionContent()),
                                  qtext(t.retry()), std::move(onRetry), qtext(t.cancel()), std::move(onCancel));
  dialog->setObjectName("noInternetConnectionDialog");
  return dialog;
}

WebsitePresenter::WebsitePresenter(std::shared_ptr<UrlLauncher> launcher) : launcher_(std::move(launcher)) {}

std::string WebsitePresenter::termsAndConditionsLink() { return env::HalvexUrls::privacyPolicyUrl(); }

// Needs a launcher that is not null; its answer is handed on unchanged.
QCoro::Task<bool> WebsitePresenter::presentTermsAndConditions() {
  auto launching = launcher_->launch(termsAndConditionsLink());
  const bool opened = co_await std::move(launching);
  co_return opened;
}

}  // namespace halvex::ui
