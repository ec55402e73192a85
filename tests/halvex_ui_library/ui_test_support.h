#pragma once
// Helpers for driving library components offscreen.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QWidget>
#include <QtTest/QTest>

namespace halvex::ui_library::testing {

inline void hover(QWidget* w) {
  const QPointF centre = QRectF(w->rect()).center();
  QEnterEvent enter(centre, w->mapToGlobal(centre), w->mapToGlobal(centre));
  QApplication::sendEvent(w, &enter);
}

inline void unhover(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

// The colour of one pixel of the widget's rendering.
inline QRgb pixelAt(QWidget* w, QPoint p) { return w->grab().toImage().pixel(p); }

// Shows a widget offscreen at a size and lets it lay out.
inline void showAt(QWidget* w, int width, int height = -1) {
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->show();
  w->resize(width, height < 0 ? w->sizeHint().height() : height);
  QApplication::processEvents();
}

}  // namespace halvex::ui_library::testing
