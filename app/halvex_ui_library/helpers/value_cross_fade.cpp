/*
 * Fades a widget in beneath a snapshot of its former look by moving two opacities in opposite
 * directions. begin() freezes the present look in a label, then one animation from 0 to 1 drives
 * show() for both, and finish() removes what the fade added.
 */
#include "halvex_ui_library/helpers/value_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

namespace halvex::ui_library {
namespace {

// The effect is made on the first step of a fade and reused on later ones. The widget owns it
// until finish() sets none, which deletes it.
void setOpacity(QWidget* widget, double opacity) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace

ValueCrossFade::ValueCrossFade(QWidget* value, int durationMs, QObject* parent)
    : QObject(parent), value_(value), animation_(new QVariantAnimation(this)) {
  animation_->setDuration(durationMs);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { show(v.toDouble()); });
  connect(animation_, &QVariantAnimation::finished, this, [this] { finish(); });
}

void ValueCrossFade::begin() {
  if (!value_) return;
  animation_->stop();
  // A change during a fade starts over from what the widget shows; the older picture goes.
  finish();
  // finish() has just removed the opacity effect, so the grab shows the widget at full strength. A
  // hidden or parentless widget gets no picture and simply fades in.
  if (QWidget* holder = value_->parentWidget(); holder && value_->isVisible()) {
    outgoing_ = new QLabel(holder);
    outgoing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outgoing_->setPixmap(value_->grab());
    outgoing_->setGeometry(value_->geometry());
    outgoing_->show();
    outgoing_->raise();
  }
  show(0);
  animation_->start();
}

bool ValueCrossFade::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

void ValueCrossFade::show(double progress) {
  if (value_) setOpacity(value_, progress);
  if (outgoing_) setOpacity(outgoing_, 1 - progress);
}

void ValueCrossFade::finish() {
  if (value_) value_->setGraphicsEffect(nullptr);
  if (outgoing_) outgoing_->deleteLater();
  outgoing_ = nullptr;
}

}  // namespace halvex::ui_library
