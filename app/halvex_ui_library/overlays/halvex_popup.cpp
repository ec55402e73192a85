/*
 * Shows content above a barrier that keeps input from the screen beneath. The barrier widget stops
 * pointer events itself, while an event filter on the application catches keys meant for widgets
 * below and hands them to the topmost popup. Focus is remembered on show, cycles inside the popup
 * and returns on hide. HalvexPopup puts the popup into an overlay and routes a dismissal through
 * it.
 */
#include "halvex_ui_library/overlays/halvex_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace halvex::ui_library {

Popup::Popup(const Theme& theme, QWidget* content, QWidget* parent)
    : QWidget(parent), barrier_(theme.extension<PopupTheme>().barrierColor), content_(content) {
  setObjectName("popup");
  setFocusPolicy(Qt::StrongFocus);
  if (content_) content_->setParent(this);
  // Keys are delivered to the focused widget, which may lie outside the popup, so a filter on the
  // popup alone would miss them.
  qApp->installEventFilter(this);
}

Popup::~Popup() { qApp->removeEventFilter(this); }

bool Popup::isTopPopup() const {
  // Searched from the top, skipping entries that are not popups: of two stacked popups only the
  // upper one redirects keys.
  const QList<QWidget*> entries = HalvexOverlay::entriesOf(window());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (qobject_cast<Popup*>(*it)) return *it == this;
  return false;
}

bool Popup::mayHaveKeys(const QWidget* widget) const {
  if (widget == this || isAncestorOf(widget)) return true;
  const QList<QWidget*> entries = HalvexOverlay::entriesOf(window());
  const qsizetype own = entries.indexOf(const_cast<Popup*>(this));
  // Entries above this popup, such as a menu opened from it, may hold the keyboard too. At index 1
  // of 3 only index 2 is tried; a popup not in the list tries none.
  for (qsizetype i = own + 1; own >= 0 && i < entries.size(); ++i)
    if (entries[i] == widget || entries[i]->isAncestorOf(widget)) return true;
  return false;
}

QList<QWidget*> Popup::focusChain() const {
  QList<QWidget*> chain;
  // The focus chain is a ring, so the walk ends on coming back to this popup. Widgets with a focus
  // proxy are skipped, as focusing them would focus another widget.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
      chain.append(w);
  return chain;
}

QWidget* Popup::takeFocus() {
  const QList<QWidget*> chain = focusChain();
  // With nothing to focus inside, the popup takes the keyboard itself so that keys do not go to
  // the screen below.
  QWidget* target = chain.isEmpty() ? this : chain.front();
  target->setFocus(Qt::PopupFocusReason);
  return target;
}

bool Popup::focusNextPrevChild(bool next) {
  const QList<QWidget*> chain = focusChain();
  if (chain.isEmpty()) {
    setFocus(Qt::TabFocusReason);
    return true;
  }
  const qsizetype at = chain.indexOf(QApplication::focusWidget());
  const qsizetype count = chain.size();
  // Wraps at both ends: of 3 widgets, back from 0 is (0 + 2) % 3 = 2 and forward from 2 is 3 % 3 =
  // 0. Adding count - 1 instead of subtracting 1 avoids a negative remainder. Focus outside the
  // chain enters at the first or last widget.
  const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool Popup::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride && type != QEvent::FocusIn)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The application filter also sees objects that are not widgets, which the cast drops. Other
  // windows, and widgets allowed to have keys, are left alone.
  if (!widget || !isVisible() || widget->window() != window() || mayHaveKeys(widget) || !isTopPopup()) return false;
  // Taking the focus back waits until the current change is over, then checks again, since the
  // popup may have closed or the focus moved on.
  if (type == QEvent::FocusIn) {
    // The screen under the barrier got the focus (its focused control went away): take it back.
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !mayHaveKeys(QApplication::focusWidget())) takeFocus();
    });
    return false;
  }
  if (type == QEvent::ShortcutOverride) {
    event->accept();  // no shortcut of the screen under the barrier fires
    return true;
  }
  // A key for the screen under the barrier goes to the popup.
  QWidget* focused = QApplication::focusWidget();
  QWidget* target = focused && mayHaveKeys(focused) ? focused : takeFocus();
  auto* key = static_cast<QKeyEvent*>(event);
  QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                      static_cast<ushort>(key->count()));
  // The copy passes through this filter again, but mayHaveKeys holds for its target, so it is not
  // redirected twice.
  QCoreApplication::sendEvent(target, &forwarded);
  return true;
}

void Popup::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWidget* focused = QApplication::focusWidget(); focused && !mayHaveKeys(focused)) focusBefore_ = focused;
  // Content that already has the focus keeps it.
  if (!isAncestorOf(QApplication::focusWidget())) takeFocus();
}

void Popup::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Back to where the keyboard was before, when that is still there.
  if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::PopupFocusReason);
}

// Keys the content leaves alone stop here rather than reach the screen below.
void Popup::keyPressEvent(QKeyEvent* event) { event->accept(); }
void Popup::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void Popup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), barrier_);
}

void Popup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
}

void Popup::setDismissal(QWidget* card, std::function<void()> onDismiss) {
  card_ = card;
  onDismiss_ = std::move(onDismiss);
}

// The barrier takes every pointer event so that nothing below reacts; it closes only a popup
// that may be dismissed, on a click beside its card.
void Popup::mousePressEvent(QMouseEvent* event) { event->accept(); }
void Popup::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!onDismiss_ || event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // mapTo is used because the card may sit several levels deep in the content. Without a card, a
  // left click that reaches the barrier dismisses.
  if (card_ && QRect(card_->mapTo(this, QPoint(0, 0)), card_->size()).contains(at)) return;
  const auto onDismiss = onDismiss_;  // it removes this popup
  onDismiss();
}
void Popup::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void Popup::wheelEvent(QWheelEvent* event) { event->accept(); }

// Destroying the returned handle does not close an open popup; remove does.
std::unique_ptr<HalvexPopup> HalvexPopup::of(QWidget* context, const Theme& theme) {
  return std::make_unique<HalvexPopup>(context, theme);
}

HalvexPopup::HalvexPopup(QWidget* context, const Theme& theme) : theme_(theme), overlay_(context) {}

void HalvexPopup::show(QWidget* content) { overlay_.show(new Popup(theme_, content)); }

void HalvexPopup::showDismissible(QWidget* content, QWidget* card, std::function<void()> onDismissed) {
  auto* popup = new Popup(theme_, content);
  HalvexOverlay* overlay = &overlay_;
  // The callback keeps the address of overlay_, so this object must live as long as its popup can
  // be clicked.
  popup->setDismissal(card, [overlay, popup, onDismissed = std::move(onDismissed)] {
    // A popup that was already removed or replaced no longer dismisses anything.
    if (overlay->entry() != popup) return;
    // Removal comes first, so that onDismissed may show another popup without this call taking
    // that one away.
    overlay->remove();
    if (onDismissed) onDismissed();
  });
  overlay_.show(popup);
}

void HalvexPopup::remove() { overlay_.remove(); }

}  // namespace halvex::ui_library
