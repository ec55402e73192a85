/*
 * Shows a box of debug statistics over the screen while the cubit's state says open, and removes
 * it otherwise. DebugDataWidget stays hidden itself; it turns each open state into a new
 * DebugToast and hands that to the overlay along with the placement rule. The toast lets pointer
 * input through, so its close target is a separate widget that the toast creates, keeps aligned
 * with itself and deletes. A click there runs the switch-off callback.
 */
#include "ui/device_view/debug_data/debug_data_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

const QColor kPurple(0x97, 0x47, 0xFF);

// Where the close glyph takes clicks. The box itself lets pointer input through to the screen
// below, and with it everything inside it; so the glyph's target stands beside the box, over the
// glyph it draws.
class CloseGlyph final : public QWidget {
public:
  CloseGlyph(std::function<void()> onClose) : onClose_(std::move(onClose)) {
    setObjectName("debugToastClose");
    setCursor(Qt::PointingHandCursor);
  }

protected:
  // Qt sends the release to the widget that took the press; the default handler ignores the press,
  // and the click would go on to the parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onClose_) onClose_();
  }

private:
  std::function<void()> onClose_;
};

// From a width of 481 the box is 320 wide with 16 to its right, so a window of 800 puts it at x =
// 464. A window of 400 gives a width of 368 between margins of 16.
QRect placement(const QSize& window, QWidget* entry) {
  const int height = entry->sizeHint().height();
  if (window.width() >= 481) return {window.width() - 16 - 320, 128, 320, height};
  return {16, 88, window.width() - 32, height};
}

}  // namespace

DebugToast::DebugToast(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, const DebugDataState& s,
                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
  setObjectName("debugToast");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(2);
  closeIcon_ = new HalvexIcon(HalvexIcons::close, 24, Qt::white, this);
  closeIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  close_ = new CloseGlyph(std::move(onClose));
  placeCloseGlyph();
  column->addSpacing(32);
  // Missing values here count as empty text and keep their line; profile and device info add lines
  // only when set. That makes three lines without them and six with both.
  lines_ << qtext(s.appBuildNumber.value_or("")) << qtext(s.platform.value_or("") + ", " + s.model.value_or(""));
  if (s.profileInfo) lines_ << qtext(*s.profileInfo);
  if (s.deviceInfo) lines_ << qtext(*s.deviceInfo);
  lines_ << qtext(s.environment.value_or(""));
  if (s.deviceInfo)
    lines_ << qtext(texts->statsForNerdsReadDuration(s.totalDatapoints, s.durationOfOperation, s.durationPerOperation));
  for (const auto& line : lines_) {
    auto* text = new StyledText(line, theme.textTheme.bodySmall.withColor(Qt::white), 1);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text);
  }
}

// The target may be a child of the host, which Qt would not delete with this box. If the host has
// deleted it already, the QPointer is null and the delete does nothing.
DebugToast::~DebugToast() { delete close_.data(); }

// The target does not follow the box by itself when it is a sibling, so it is placed again before
// the box handles such an event.
bool DebugToast::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange: placeCloseGlyph(); break;
    default: break;
  }
  return QWidget::event(event);
}

void DebugToast::placeCloseGlyph() {
  if (!close_) return;
  const QRect glyph(width() - 12 - 24, 8, 24, 24);
  if (closeIcon_) closeIcon_->setGeometry(glyph);
  QWidget* host = parentWidget();
  // Inside a window the box passes pointer input on; on its own it has nothing below it.
  setAttribute(Qt::WA_TransparentForMouseEvents, host != nullptr);
  if (!host) {
    if (close_->parentWidget() != this) close_->setParent(this);
    close_->setGeometry(glyph);
    close_->setVisible(true);
    close_->raise();
    return;
  }
  if (close_->parentWidget() != host) close_->setParent(host);
  // Turns box coordinates into host coordinates: a box 320 wide at (464, 128) has its glyph at
  // (284, 8), so the target goes to (748, 136).
  close_->setGeometry(glyph.translated(pos()));
  close_->setVisible(isVisible());
  close_->raise();
}

void DebugToast::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = kPurple;
  fill.setAlphaF(0.8);
  p.setBrush(fill);
  p.setPen(QPen(kPurple, 2));
  // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole border inside
  // the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

DebugDataWidget::DebugDataWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                 std::shared_ptr<DebugDataCubit> cubit, std::function<void()> switchOff, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), switchOff_(std::move(switchOff)) {
  setObjectName("debugDataWidget");
  hide();
  subscriptions_.add(cubit_->stream().listen([this](const DebugDataState& s) { onState(s); }));
  onState(cubit_->state());
}

DebugDataWidget::~DebugDataWidget() {
  // Cancelled first, so no later state can put up a new box once the overlay entry is gone.
  subscriptions_.cancelAll();
  if (overlay_) overlay_->remove();
}

void DebugDataWidget::onState(const DebugDataState& state) {
  if (!state.isOpen) {
    if (overlay_) overlay_->remove();
    toast_ = nullptr;
    return;
  }
  if (!overlay_) overlay_ = std::make_unique<HalvexOverlay>(parentWidget() ? parentWidget() : this);
  toast_ = new DebugToast(theme_, texts_, state, switchOff_);
  overlay_->show(toast_, placement);
}

}  // namespace halvex::ui
