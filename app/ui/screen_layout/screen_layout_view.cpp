/*
 * Draws the frame around a body widget that stays in place while the header and bottom bar are
 * thrown away and made anew. A state from either cubit, or a window width that crosses into
 * another screen type, leads to rebuild(), which asks screenLayoutModel() what to show and builds
 * the mobile or the wide variant. Taps on the items go back to ScreenCubit, whose next state
 * triggers the following rebuild.
 */
#include "ui/screen_layout/screen_layout_view.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/headers/responsive_header.h"
#include "halvex_ui_library/helpers/layout_utils.h"
#include "halvex_ui_library/navigation_bar/mobile_navigation_bar.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
std::string_view labelOf(const l10n::AppLocalizations& t, const std::string& key) {
  if (key == "home") return t.home();
  if (key == "feed") return t.feed();
  if (key == "help") return t.help();
  if (key == "settings") return t.settings();
  // Any other key gets this text, so a new tab needs its own line above.
  return t.manufacturingTool();
}

ButtonOptions buttonOptionsOf(const HeaderButtonContent& content) {
  ButtonOptions options;
  options.text = qtext(content.label);
  if (content.iconCodePoint != 0) options.icon = static_cast<Glyph>(content.iconCodePoint);
  options.onPressed = content.onPressed;
  return options;
}
}  // namespace

ScreenLayoutView::ScreenLayoutView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   std::shared_ptr<ScreenCubit> screen, std::shared_ptr<NavigationCubit> navigation,
                                   QWidget* body, std::function<void()> onConnectDevice, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      screen_(std::move(screen)),
      navigation_(std::move(navigation)),
      body_(body),
      onConnectDevice_(std::move(onConnectDevice)) {
  setObjectName("screenLayout");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addWidget(body_, 1);
  // Both listeners ignore the state they are given, because a rebuild reads the current state of
  // both cubits.
  subscriptions_.add(screen_->stream().listen([this](const ScreenState&) { rebuild(); }));
  subscriptions_.add(navigation_->stream().listen([this](const NavigationState&) { rebuild(); }));
  rebuild();
}

// The listeners capture this, and the cubits are shared and may outlive the view.
ScreenLayoutView::~ScreenLayoutView() { subscriptions_.cancelAll(); }

void ScreenLayoutView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilding only on a change of screen type keeps the widgets during plain resizing. The
  // window's width decides, not this widget's.
  if (screenTypeOf(windowWidthOf(this)) != builtFor_) rebuild();
}

// Returns a new widget without a parent, or null when there is nothing to show. rebuild() hands it
// to the mobile header; the wide header gets button options instead.
QWidget* ScreenLayoutView::rightElement(bool mobile) {
  const HeaderButtonPtr own = mobile ? model_.ownMobileRight : model_.ownTabletRight;
  if (own) {
    // Only an unlabelled button on mobile becomes an icon button. The cast gives both branches of
    // the conditional one type.
    QWidget* button = mobile && own->label.empty() ? static_cast<QWidget*>(new SecondaryIconButton(theme_, buttonOptionsOf(*own)))
                                                   : new PrimaryButton(theme_, buttonOptionsOf(*own));
    button->setObjectName("headerOwnButton");  // a page's own header action (a close, mostly)
    return button;
  }
  if (!model_.connectDeviceButton) return nullptr;
  ButtonOptions options;
  options.text = qtext(texts_->registerScreenConnectDevice());
  options.icon = kConnectDeviceIcon;
  options.onPressed = onConnectDevice_;
  auto* button = new PrimaryButton(theme_, options);
  button->setObjectName("connectDeviceButton");
  return button;
}

void ScreenLayoutView::rebuild() {
  const auto type = screenTypeOf(windowWidthOf(this));
  const bool mobile = type == ScreenType::mobile;
  builtFor_ = type;
  model_ = screenLayoutModel(screen_->state(), navigation_->state(), mobile);
  // Out of the window at once: a header of the old width class must not be drawn below the new one.
  if (header_) {
    column_->removeWidget(header_);
    discardWidget(header_);
  }
  if (bottomBar_) {
    column_->removeWidget(bottomBar_);
    discardWidget(bottomBar_);
    // Not every path below makes a new bar, so the pointer is emptied here; header_ is assigned
    // again on both.
    bottomBar_ = nullptr;
  }

  std::vector<NavigationBarItem> items;
  for (const auto& item : model_.items) {
    auto tab = item.tab;
    // The tap holds shared pointers, not the view; setTab() leads to a rebuild that discards the
    // tapped bar.
    auto screen = screen_;
    items.push_back({qtext(labelOf(*texts_, item.labelKey)), static_cast<Glyph>(item.iconCodePoint),
                     [screen, tab] { screen->setTab(tab); }});
  }
  const int selected = model_.selectedIndex;
  if (mobile) {
    HeaderTitle* title = nullptr;
    if (const auto& left = screen_->state().headerState.mobileLeftWidget) {
      title = new HeaderTitle(theme_, qtext(left->title), qtext(left->overline));
    }
    header_ = new MobileHeader(theme_, new ConfiguredLogo(true), title, rightElement(true));
    // Index 0 puts the header above the body; the bar is appended and so ends up below it.
    column_->insertWidget(0, header_);
    if (model_.navigationShown) {
      bottomBar_ = new MobileNavigationBar(theme_, items, selected, model_.navigationDisabled);
      column_->addWidget(bottomBar_);
    }
  } else {
    ResponsiveHeaderOptions options;
    // Hidden navigation means an empty item list here; the header itself stays.
    if (model_.navigationShown) options.items = items;
    options.selectedIndex = selected;
    options.menuTitle = qtext(texts_->popUpActionsMenuTitle());
    options.disabled = model_.navigationDisabled;
    options.logo = new ConfiguredLogo(false);
    // Same order of choice as in rightElement(): the tab's own button first, then the
    // connect-device one.
    if (const HeaderButtonPtr own = model_.ownTabletRight) {
      options.primaryButton = buttonOptionsOf(*own);
    } else if (model_.connectDeviceButton) {
      ButtonOptions connect;
      connect.text = qtext(texts_->registerScreenConnectDevice());
      connect.icon = kConnectDeviceIcon;
      connect.onPressed = onConnectDevice_;
      options.primaryButton = connect;
    }
    header_ = new ResponsiveHeader(theme_, options);
    header_->setFixedHeight(96);
    column_->insertWidget(0, header_);
  }
  header_->setObjectName(mobile ? "mobileHeader" : "responsiveHeader");
  if (bottomBar_) bottomBar_->setObjectName("mobileNavigationBar");
}

}  // namespace halvex::ui
