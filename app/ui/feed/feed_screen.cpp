/*
 * Builds the feed page's widgets and keeps them in step with the sign-in state and the view model.
 * FeedScreen listens to the user stream and swaps between a signed-out page and a FeedView;
 * FeedView observes three subjects of the model and redraws its content when one of them is set. A
 * fetch is started through the controller by the view's appearance, the refresh button or a pull,
 * and its task carries no value, so what it found reaches the widgets through the subjects. Cards
 * are made anew from the feed data on each redraw.
 */
#include "halvex_ui_library/helpers/layout_utils.h"
#include "ui/feed/feed_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
// Every part is escaped before the span is put around it, so a device or owner text such as "<b>"
// is shown as typed and cannot change the markup.
QString messageHtml(const FeedCardModel& card, const Theme& theme) {
  QString html;
  const int emphasis = theme.textTheme.titleSmall.resolved().weight.value_or(600);
  for (const auto& part : card.message) {
    const QString text = qtext(part.text).toHtmlEscaped();
    // The number fills %1 first and the text goes in last, so a "%1" inside a device name is not
    // mistaken for a place marker.
    html += part.emphasised ? QStringLiteral("<span style=\"font-weight:%1\">%2</span>").arg(emphasis).arg(text) : text;
  }
  return html;
}

QWidget* smallLoader(const Theme& theme) {
  auto* spinner = new HalvexSpinner(theme);
  spinner->setObjectName("feedLoader");
  spinner->setFixedSize(24, 24);
  return spinner;
}
}  // namespace

FeedCardView::FeedCardView(const Theme& theme, const l10n::AppLocalizations& t, const FeedCardModel& card,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName("feedCard");
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(24, 16, 24, 16);
  row->setSpacing(16);
  // Stays empty for the normal colour, which leaves the choice to HalvexIcon.
  std::optional<QColor> iconColor;
  if (card.iconColor == FeedCardModel::IconColor::success) iconColor = theme.semanticColors().success.value;
  if (card.iconColor == FeedCardModel::IconColor::error) iconColor = theme.semanticColors().error.value;
  row->addWidget(new HalvexIcon(static_cast<Glyph>(card.iconCodePoint), 36, iconColor), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* message = new QLabel(messageHtml(card, theme));
  message->setObjectName("feedMessage");
  // Set explicitly because a message without emphasised parts has no tags: left to Qt's detection,
  // an escaped "&amp;" could be shown literally.
  message->setTextFormat(Qt::RichText);
  message->setWordWrap(true);
  message->setFont(theme.textTheme.bodyLarge.font());
  column->addWidget(message);
  column->addSpacing(24);
  if (card.acceptAndReject) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    ButtonOptions accept;
    accept.text = qtext(t.accept());
    accept.onPressed = [] {};  // what accepting does is not settled yet
    ButtonOptions reject;
    reject.text = qtext(t.reject());
    reject.onPressed = [] {};
    buttons->addWidget(new PrimaryButton(theme, accept));
    buttons->addWidget(new SecondaryButton(theme, reject));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addSpacing(16);
  }
  auto* time = new StyledText(qtext(card.timeText), theme.extension<ParagraphTheme>().textStyle, 1);
  time->setObjectName("feedTime");
  column->addWidget(time);
  // The text column takes all the width the icon leaves, which gives the wrapping message its
  // room.
  row->addLayout(column, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PlainCard(theme, inner));
}

// The icon argument counts only when not busy. The object name differs between the two states, so
// they can be told apart in the widget tree.
EmptyFeed::EmptyFeed(const Theme& theme, QString text, bool busy, std::uint32_t icon, QWidget* parent) : QWidget(parent) {
  setObjectName(busy ? "emptyFeedBusy" : "emptyFeed");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(64, 0, 64, 0);
  // Spare height is split 1 to 2 by this stretch and the last one: with 300 spare pixels, 100 go
  // above and 200 below, so the block sits higher than the middle.
  column->addStretch(1);
  if (busy) column->addWidget(smallLoader(theme), 0, Qt::AlignHCenter);
  else column->addWidget(new HalvexIcon(static_cast<Glyph>(icon), 64, palette::grey), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* label = new StyledText(text, theme.extension<ParagraphTheme>().textStyle, 0, Qt::AlignHCenter | Qt::AlignTop);
  label->setObjectName("emptyFeedText");
  column->addWidget(label);
  column->addStretch(2);
}

FeedView::FeedView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::shared_ptr<FeedViewModel> model, std::shared_ptr<FeedController> controller,
                   RouteStack* navigator, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), model_(std::move(model)), controller_(std::move(controller)) {
  setObjectName("feedView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 24, 0, 0);
  column->setSpacing(0);
  std::vector<BreadcrumbRouteData> routes{
      {qtext(texts_->feed()), [navigator] {
         if (navigator) navigator->pushNamed("/");
       }}};
  column->addWidget(new Breadcrumb(theme_, routes, nullptr, makeRefreshButton(theme_, [this] { refresh(true); })));
  auto* divider = new QFrame;
  divider->setObjectName("feedDivider");
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet("color: #C4C4C4;");
  divider_ = divider;
  column->addWidget(divider_);
  column->addSpacing(32);
  // A column of its own lets rebuild() empty the content without touching the breadcrumb and the
  // divider. It must exist before the first rebuild().
  contentColumn_ = new QVBoxLayout;
  column->addLayout(contentColumn_, 1);
  model_->feeds.addObserver(this);
  model_->isLoading.addObserver(this);
  model_->loadFailed.addObserver(this);
  // Draws what the shared model already holds, then the fetch below updates it.
  rebuild();
  refresh(true);
}

// Subject keeps plain pointers and the shared model can outlive this view, so each registration
// made in the constructor has to be taken back here.
FeedView::~FeedView() {
  model_->feeds.removeObserver(this);
  model_->isLoading.removeObserver(this);
  model_->loadFailed.removeObserver(this);
}

void FeedView::refresh(bool showLoading) { fireAndForget(controller_->onRefreshFeed(showLoading)); }

void FeedView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Judged by the window's width, not the view's own: at 481 the divider is hidden, at 482 it
  // shows.
  divider_->setVisible(windowWidthOf(this) > 481);
}

PullToRefreshArea* FeedView::pullToRefresh(QWidget* content) {
  // A pull fetches without the busy flag: the pull spinner alone shows the activity.
  auto* area = new PullToRefreshArea(theme_, [controller = controller_] { return controller->onRefreshFeed(false); });
  // The list passes null and sets its widget later, once the cards are in it.
  if (content) area->setWidget(content);
  return area;
}

// Runs once per subject set, so one outcome can redraw twice. After a failure handleFailure()
// first sets loadFailed while the old cards are still there, then empties the feeds, and only the
// second pass shows the failure text.
void FeedView::rebuild() {
  ui_library::clearLayout(contentColumn_);
  const auto& t = *texts_;
  const auto& feeds = model_->feeds.data();
  const bool busy = model_->isLoading.data();
  if (feeds.empty()) {
    QWidget* empty;
    // Busy is tested before the failure because showLoadingIndicator() leaves loadFailed as it
    // was: a retry after a failed fetch shows the refreshing text, not the old error.
    if (busy) empty = new EmptyFeed(theme_, qtext(t.refreshing()), true);
    else if (model_->loadFailed.data()) empty = new EmptyFeed(theme_, qtext(t.feedCouldNotBeLoaded()), false, 0xE92D);
    else empty = new EmptyFeed(theme_, qtext(t.emptyFeed()), false);
    content_ = empty;
    contentColumn_->addWidget(pullToRefresh(empty), 1);
    return;
  }
  // Cards from the last fetch stay visible during a new one, with the loader above them.
  if (busy) {
    contentColumn_->addWidget(smallLoader(theme_), 0, Qt::AlignHCenter);
    contentColumn_->addSpacing(12);
  }
  auto* scroll = pullToRefresh(nullptr);
  scroll->setObjectName("feedList");
  auto* list = new QWidget;
  auto* cards = new QVBoxLayout(list);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(8);
  for (const auto& feed : feeds) cards->addWidget(new FeedCardView(theme_, t, feedCardOf(feed, t)));
  // Takes up the spare height, so a few cards stay at the top instead of being spread out.
  cards->addStretch(1);
  scroll->setWidget(list);
  content_ = scroll;
  contentColumn_->addWidget(scroll, 1);
}

FeedScreen::FeedScreen(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                       std::shared_ptr<cloud::AuthenticationService> authentication,
                       std::shared_ptr<FeedViewModel> model, std::shared_ptr<FeedController> controller,
                       RouteStack* navigator, SignedOutPage signedOutPage, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      model_(std::move(model)),
      controller_(std::move(controller)),
      navigator_(navigator),
      signedOutPage_(std::move(signedOutPage)) {
  setObjectName("feedScreen");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout must be set before this, as showSignedIn() adds to it and may be called from within
  // listen().
  users_ = authentication->userStream().listen(
      [this](const std::optional<cloud::HalvexCloudUserDto>& user) { showSignedIn(user.has_value()); });
  // If listening has not delivered a user state yet, the signed-out page fills the gap until one
  // comes.
  if (!built_) showSignedIn(false);
}

FeedScreen::~FeedScreen() { users_.cancel(); }

void FeedScreen::showSignedIn(bool signedIn) {
  // signedIn_ starts as false, so built_ is needed to let a first call with false build its page.
  // Later events with the same answer keep the present page and so cause no new fetch.
  if (built_ && signedIn == signedIn_) return;
  built_ = true;
  signedIn_ = signedIn;
  if (shown_) {
    layout()->removeWidget(shown_);
    shown_->hide();
    // The old page is hidden at once but deleted from the event loop, so code of that page still
    // on the call stack can finish.
    shown_->deleteLater();
  }
  if (signedIn) {
    shown_ = new ResponsiveHorizontalPadding(new FeedView(theme_, texts_, model_, controller_, navigator_));
  } else {
    // Holds copies of the theme and texts, so signedOutPage_ may keep this factory and call it
    // after this method has returned.
    auto message = [theme = theme_, texts = texts_]() -> QWidget* {
      return new EmptyFeed(theme, qtext(texts->loginToSeeFeed()), false);
    };
    shown_ = signedOutPage_ ? signedOutPage_(message) : message();
  }
  layout()->addWidget(shown_);
}

}  // namespace halvex::ui
