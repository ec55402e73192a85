/*
 * Builds notification cards and keeps at most one per handle on screen. HalvexToast::show()
 * dismisses the previous card, hands the new one to the overlay with a function that computes its
 * place, and starts the card's removal timer. The timer ends in Toast::dismiss(), which hides the
 * card and leaves its deletion to the event loop. A card may outlive its handle: the handle's
 * destructor then cuts the card's callbacks, and the timer still takes it away.
 */
#include "halvex_ui_library/overlays/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "halvex_ui_library/overlays/overlay_timers.h"

namespace halvex::ui_library {

Toast::Toast(const Theme& theme, ToastKind kind, ToastContent c, QWidget* parent)
    : QWidget(parent), kind_(kind), onClosePressed_(c.onClosePressed) {
  setObjectName("toast");
  const ToastTheme look = theme.extension<ToastTheme>();
  radius_ = look.borderRadius;
  // The dark variants are the default for three kinds; the error case below switches text and
  // foreground to the light ones.
  TextStyle titleStyle = look.darkTitleStyle, contentStyle = look.darkContentStyle;
  foreground_ = look.darkForegroundColor;
  switch (kind) {
    case ToastKind::info: background_ = look.infoBackgroundColor; accent_ = look.infoAccentColor; break;
    case ToastKind::success: background_ = look.successBackgroundColor; accent_ = look.successAccentColor; break;
    case ToastKind::warning: background_ = look.warningBackgroundColor; accent_ = look.warningAccentColor; break;
    case ToastKind::error:
      background_ = look.errorBackgroundColor;
      accent_ = look.errorAccentColor;
      foreground_ = look.lightForegroundColor;
      titleStyle = look.lightTitleStyle;
      contentStyle = look.lightContentStyle;
      break;
  }
  auto* column = new QVBoxLayout(this);
  // The first 8 pixels on the left belong to the accent bar that paintEvent() draws; the 16 after
  // them are the real padding.
  column->setContentsMargins(16 + 8, 16, 16, 16);
  column->setSpacing(0);
  const bool hasContent = c.content.has_value();
  const bool hasIconOrTitle = c.icon || c.title;
  // Called for the header or for the content row, never for both: the content row gets the button
  // only when there is neither icon nor title, and then its content rules the header out.
  auto closeButton = [&](QWidget* parentWidget) {
    closeButton_ = new HalvexCloseButton(
        theme,
        [this] {
          // Empty after releaseOwner(), in which case the button just dismisses the card. The
          // local copy below keeps the function alive even if the member is cleared while it runs.
          if (!onClosePressed_) return dismiss();
          const auto onClose = onClosePressed_;  // the callback may show the next toast
          onClose();
        },
        foreground_, parentWidget);
    return closeButton_;
  };
  // A close callback alone also makes a header; its empty title takes the width and pushes the
  // button to the right.
  if (hasIconOrTitle || (c.onClosePressed && !hasContent)) {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (c.icon) {
      row->addWidget(new HalvexIcon(*c.icon, 36, foreground_, header_), 0, Qt::AlignTop);
      row->addSpacing(8);
    }
    title_ = new StyledText(c.title.value_or(QString()), titleStyle, 0, Qt::AlignLeft | Qt::AlignVCenter, header_);
    row->addWidget(title_, 1);
    if (c.onClosePressed) {
      row->addSpacing(4);
      row->addWidget(closeButton(header_), 0, Qt::AlignTop);
    }
    column->addWidget(header_);
  }
  if (hasContent && hasIconOrTitle) column->addSpacing(16);
  // Also built, with empty text, when neither icon, title, content nor close callback is given. A
  // title alone gives only the header, content with a close callback gives only this row, and
  // title with content gives both.
  if (hasContent || (!hasIconOrTitle && !c.onClosePressed)) {
    contentRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(contentRow_);
    row->setContentsMargins(0, 0, 0, 0);
    contentText_ = new StyledText(c.content.value_or(QString()), contentStyle, 0, Qt::AlignLeft | Qt::AlignVCenter, contentRow_);
    row->addWidget(contentText_, 1);
    if (hasContent && c.onClosePressed && !hasIconOrTitle) row->addWidget(closeButton(contentRow_), 0, Qt::AlignTop);
    column->addWidget(contentRow_);
  }
  if (c.primaryButton || c.secondaryButton) {
    if (hasContent) column->addSpacing(16);
    buttonRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    for (HalvexButton* action : {c.primaryButton, c.secondaryButton})
      if (action) {
        row->addWidget(action);
        // Remembered so that releaseOwner() can replace what the buttons do.
        actions_.push_back(action);
      }
    column->addWidget(buttonRow_);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The timer's callback holds a bare `this`, so it must not fire after the card is gone.
Toast::~Toast() { cancelTimer(); }

// The member is emptied before the call, so a repeated cancel finds nothing to do.
void Toast::cancelTimer() {
  if (!cancelTimer_) return;
  const auto cancel = std::move(cancelTimer_);
  cancelTimer_ = nullptr;
  cancel();
}

// A new delay replaces the running one instead of adding to it.
void Toast::removeAfter(std::chrono::milliseconds delay) {
  cancelTimer();
  cancelTimer_ = OverlayTimers::current().start(delay, [this] {
    cancelTimer_ = nullptr;  // fired: nothing left to cancel
    dismiss();
  });
}

// Only the first call acts. The card is not deleted on the spot because the call may come from one
// of its own buttons, whose handler is still running.
void Toast::dismiss() {
  cancelTimer();
  if (dismissed_) return;
  dismissed_ = true;
  hide();
  deleteLater();
}

void Toast::releaseOwner() {
  onClosePressed_ = nullptr;
  for (HalvexButton* action : actions_) action->replaceAction([this] { dismiss(); });
}

int Toast::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void Toast::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  // The clip rounds the accent bar's corners together with the card's.
  painter.setClipPath(clip);
  painter.fillRect(rect(), background_);
  painter.fillRect(QRect(0, 0, 8, height()), accent_);
}

// A width of exactly 480 still counts as narrow. For a card 100 high, a 1280 x 800 window gives x
// 32, y 800 - 32 - 100 = 668, width 360. A window 400 wide gives x 16, y 80 without an inset,
// width 368.
QRect toastPlacement(const QSize& window, int heightAt360, int heightAtMobile, int topInset) {
  if (window.width() > 480) return QRect(32, window.height() - 32 - heightAt360, 360, heightAt360);
  return QRect(16, topInset + 80, window.width() - 32, heightAtMobile);
}

std::unique_ptr<HalvexToast> HalvexToast::of(QWidget* context, const Theme& theme) {
  return std::make_unique<HalvexToast>(context, theme);
}

HalvexToast::HalvexToast(QWidget* context, const Theme& theme)
    : theme_(theme), overlay_(std::make_unique<HalvexOverlay>(context)) {}

// Runs before `overlay_` is destroyed, so the card can still be looked up here.
HalvexToast::~HalvexToast() {
  if (Toast* card = toast()) card->releaseOwner();
}

// A dismissed card may wait for its deletion, so it is reported as null. The cast holds because
// show() puts nothing but Toast objects into this overlay.
Toast* HalvexToast::toast() const {
  auto* card = static_cast<Toast*>(overlay_->entry());
  return card && !card->isDismissed() ? card : nullptr;
}

void HalvexToast::showInfoToast(const QString& title) {
  ToastContent c;
  c.title = title;
  show(ToastKind::info, std::move(c), 1);
}

// Shows no action buttons. The function owns the ones passed in and deletes them, so the caller
// must not touch them afterwards.
void HalvexToast::showSuccessToast(ToastContent c, std::optional<int> seconds) {
  delete c.primaryButton;
  delete c.secondaryButton;
  c.primaryButton = c.secondaryButton = nullptr;
  show(ToastKind::success, std::move(c), seconds);
}

void HalvexToast::showWarningToast(ToastContent c, std::optional<int> seconds) {
  show(ToastKind::warning, std::move(c), seconds);
}

// Keeps the primary button and deletes the secondary one.
void HalvexToast::showErrorToast(ToastContent c, std::optional<int> seconds) {
  delete c.secondaryButton;
  c.secondaryButton = nullptr;
  show(ToastKind::error, std::move(c), seconds);
}

// Without `seconds` the card stays for 5. Both heights are computed on each placement and
// toastPlacement() picks one; the lower bound of 1 keeps the width positive in windows narrower
// than 33.
void HalvexToast::show(ToastKind kind, ToastContent content, std::optional<long long> seconds) {
  remove();
  auto* card = new Toast(theme_, kind, std::move(content));
  overlay_->show(card, [card](const QSize& window, QWidget*) {
    return toastPlacement(window, card->heightForWidth(360), card->heightForWidth(std::max(1, window.width() - 32)));
  });
  // The timer starts only if the overlay really holds a live card after the call.
  if (toast()) card->removeAfter(std::chrono::seconds(seconds.value_or(5)));
}

void HalvexToast::remove() {
  if (Toast* card = toast()) card->dismiss();
  overlay_->remove();
}

}  // namespace halvex::ui_library
