/*
 * Swallows the mouse, wheel and key events that reach the layer, and turns a release beside the
 * card or an Escape press into a call of the dismiss callback.
 */
#include "halvex_ui_library/overlays/dismiss_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace halvex::ui_library {

DismissLayer::DismissLayer(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)) {
  setFocusPolicy(Qt::StrongFocus);
}

void DismissLayer::dismiss() {
  const auto onDismiss = onDismiss_;  // it removes this layer
  if (onDismiss) onDismiss();
}

void DismissLayer::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DismissLayer::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void DismissLayer::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Without a card any release dismisses. geometry() is relative to the card's parent, whose
  // origin must therefore match this layer's.
  if (!card_ || !card_->geometry().contains(event->position().toPoint())) dismiss();
}

void DismissLayer::wheelEvent(QWheelEvent* event) { event->accept(); }

void DismissLayer::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape) dismiss();
}

// Tab stays with the open menu.
bool DismissLayer::focusNextPrevChild(bool) { return true; }

void clipToRoundedAncestor(QPainter& painter, const QWidget* self, const QWidget* ancestor, double radius) {
  // mapFrom below requires a real ancestor; otherwise painting stays unclipped.
  if (!ancestor || !ancestor->isAncestorOf(self)) return;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(ancestor->rect()), radius, radius);
  // Moves the shape into self's coordinates: for a widget at (10, 20) in the ancestor it shifts by
  // (-10, -20).
  painter.setClipPath(shape.translated(self->mapFrom(ancestor, QPoint(0, 0))));
}

}  // namespace halvex::ui_library
