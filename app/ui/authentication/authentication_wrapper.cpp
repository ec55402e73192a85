/*
 * Shows a page's content and, while nobody is signed in, an invitation to sign in below it.
 * AuthenticationWrapper follows the cubit and swaps the whole page in its scroll area when
 * isAuthenticated changes. The signed-out page is an AuthenticationLayout, which computes
 * positions by hand so that the invitation sits at the bottom of the visible area or, if there is
 * too little room, scrolls after the content. AuthenticationSection hides its body while the cloud
 * connection is off and then tells the layout above it to place its children again.
 */
#include "ui/authentication/authentication_wrapper.h"

#include <QEvent>

#include <algorithm>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/layouts/halvex_paragraph.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "application/repositories/app_configuration_repository.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "shared/ioc/service_provider.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
QWidget* centred(QWidget* child) { return new ResponsiveHorizontalPadding(new HorizontallyCenteredLayout(child)); }
}  // namespace

bool cloudSupportedOfLocator() {
  auto locator = ioc::serviceLocator();
  // Asked first so that a locator without the repository yields false instead of being asked for
  // something it does not hold.
  if (!locator->isRegistered<app_configuration::AppConfigurationRepository>()) return false;
  return locator->get<app_configuration::AppConfigurationRepository>()->get().cloudSupported;
}

AuthenticationSection* authenticationSectionOfLocator(const Theme& theme,
                                                      std::shared_ptr<const l10n::AppLocalizations> texts,
                                                      RouteStack* navigator) {
  auto settings = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  return new AuthenticationSection(theme, std::move(texts), cloudSupportedOfLocator(),
                                   settings->cloudConnectionEnabledStream(), navigator);
}

AuthenticationSection::AuthenticationSection(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                             bool cloudSupported, Stream<bool> cloudConnectionEnabled,
                                             RouteStack* navigator, QWidget* parent)
    : QWidget(parent) {
  setObjectName("authenticationSection");
  const auto& t = *texts;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new HalvexParagraph(theme, qtext(t.logInToHalvexCloud()), qtext(t.logInOrSignUp())));
  column->addSpacing(16);
  ListItemOptions row;
  row.leading = new HalvexIcon(Glyph{59795}, 36);
  row.title = qtext(t.logIn()) + " / " + qtext(t.signUp());
  row.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 36);
  row.position = ListItemPosition::standalone;
  // The stack is captured as a plain pointer, so it must outlive the row; null makes the tap do
  // nothing.
  row.onTap = [navigator] {
    if (navigator) navigator->pushNamed("/login");
  };
  row_ = new ListItem(theme, row);
  row_->setObjectName("logInSignUpRow");
  column->addWidget(row_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_);
  // Hidden until the stream reports true. Without cloud support the constructor returns before
  // listening, so nothing ever shows the body.
  body_->hide();
  if (!cloudSupported) return;
  cloudConnection_ = cloudConnectionEnabled.listen([this](bool enabled) { setEnabledFlag(enabled); });
}

AuthenticationSection::~AuthenticationSection() { cloudConnection_.cancel(); }

void AuthenticationSection::setEnabledFlag(bool enabled) {
  enabled_ = enabled;
  body_->setVisible(enabled);
  updateGeometry();
  // The section sits several wrapper widgets below the layout, so the nearest AuthenticationLayout
  // is searched for and told directly. Used outside of one, the loop runs out and only
  // updateGeometry applies.
  for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
    if (auto* layout = qobject_cast<AuthenticationLayout*>(above)) {
      layout->relayout();
      break;
    }
  }
}

// Takes the children over as Qt parent. The filter on each one lets the layout hear of size and
// visibility changes that do not resize the layout itself.
AuthenticationLayout::AuthenticationLayout(std::vector<QWidget*> children, QWidget* parent)
    : QWidget(parent), children_(std::move(children)) {
  for (auto* child : children_) {
    child->setParent(this);
    child->installEventFilter(this);
  }
}

// Measured on the window, because inside a scroll area the layout's own height follows its
// content. A layout that is itself the window uses its own height.
double AuthenticationLayout::visibleHeight() const {
  const QWidget* top = window();
  return visibleHeightOf(top && top != this ? top->height() : height());
}

namespace {
int naturalHeight(const QWidget* child, int width) {
  // Only a child hidden on purpose takes no room: before the first show every child reads as hidden.
  if (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)) return 0;
  // For the 24-pixel gap the hint is -1, raised to 0 and then clamped to its fixed 24.
  const int hint = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
  // A plain widget of fixed height (the gap) has no size hint of its own.
  return std::clamp(std::max(hint, 0), child->minimumHeight(), child->maximumHeight());
}
}  // namespace

// With heights 300, 24 and 100 and 688 visible, the children end at 424, so the last one moves
// from 324 to 588 and the total is 688. With 400 visible nothing moves and the total stays 424,
// which scrolls. The result has one entry more than there are children; without children it is a
// single 0.
std::vector<int> AuthenticationLayout::placements(int width, double visible) const {
  std::vector<int> ys;
  int y = 0;
  int lastHeight = 0;
  for (auto* child : children_) {
    ys.push_back(y);
    lastHeight = naturalHeight(child, width);
    y += lastHeight;
  }
  if (!ys.empty() && y < visible) ys.back() = static_cast<int>(visible) - lastHeight;
  ys.push_back(ys.empty() ? 0 : ys.back() + lastHeight);
  return ys;
}

int AuthenticationLayout::heightForWidth(int width) const { return placements(width, visibleHeight()).back(); }

QSize AuthenticationLayout::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

QSize AuthenticationLayout::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 320)}; }

void AuthenticationLayout::relayout() {
  const auto ys = placements(width(), visibleHeight());
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->setGeometry(0, ys[i], width(), naturalHeight(children_[i], width()));
  const int height = ys.back();
  // The minimum height makes the surrounding scroll area scroll. Setting it can cause another
  // resize and so another relayout; the comparison ends that circle once the height is stable.
  if (minimumHeight() != height) {
    setMinimumHeight(height);
    updateGeometry();
  }
}

void AuthenticationLayout::resizeEvent(QResizeEvent*) { relayout(); }

bool AuthenticationLayout::eventFilter(QObject* watched, QEvent* event) {
  // A child that grows, shrinks or hides moves the ones below it.
  const auto type = event->type();
  if (type == QEvent::LayoutRequest || type == QEvent::Show || type == QEvent::Hide) relayout();
  // The base returns false, so the child still receives its event.
  return QWidget::eventFilter(watched, event);
}

AuthenticationWrapper::AuthenticationWrapper(std::shared_ptr<AuthenticationCubit> authentication,
                                             ContentFactory content, SectionFactory section, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), section_(std::move(section)) {
  setObjectName("authenticationWrapper");
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  // The first page comes from the current state and does not wait for an emission.
  rebuild(authentication->state().isAuthenticated);
  states_ = authentication->stream().listen(
      [this](const AuthenticationState& state) { rebuild(state.isAuthenticated); });
}

AuthenticationWrapper::~AuthenticationWrapper() { states_.cancel(); }

void AuthenticationWrapper::rebuild(bool authenticated) {
  // The cubit also emits for busy and one-shot flags; those must not throw the page away. built_
  // is needed for the first call: showsInvitation_ starts false, which already matches a signed-in
  // user, and no page would be built.
  if (built_ && showsInvitation_ == !authenticated) return;
  built_ = true;
  showsInvitation_ = !authenticated;
  QWidget* page;
  if (authenticated) {
    page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(centred(content_()));
    // Takes the spare height, so the content stays at the top.
    column->addStretch(1);
  } else {
    auto* gap = new QWidget;
    gap->setFixedHeight(24);
    auto* sectionBox = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sectionBox);
    sectionColumn->setContentsMargins(0, 24, 0, 24);
    sectionColumn->addWidget(centred(section_()));
    // The order matters: the last child is the one moved to the bottom.
    page = new AuthenticationLayout({centred(content_()), gap, sectionBox});
  }
  // takeWidget hands the old page to the caller, hence the delete; on the first build it is null.
  // Both factories must therefore return a new widget on each call.
  delete scroll_->takeWidget();
  scroll_->setWidget(page);
}

}  // namespace halvex::ui
