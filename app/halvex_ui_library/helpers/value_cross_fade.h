#pragma once
#include <QLabel>
#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

namespace halvex::ui_library {

// Cross-fades a shown value when it changes: a picture of the old value fades out where it stood
// while the widget, already showing the new value, fades in. Both over the same time.
class ValueCrossFade : public QObject {
  Q_OBJECT
public:
  ValueCrossFade(QWidget* value, int durationMs, QObject* parent);
  // Call just before the widget gets its new value.
  void begin();
  bool isRunning() const;
  QVariantAnimation* animation() const { return animation_; }
  // The picture of the old value while it fades out, else none.
  QLabel* outgoing() const { return outgoing_; }

private:
  void show(double progress);
  void finish();

  QPointer<QWidget> value_;
  QVariantAnimation* animation_;
  QPointer<QLabel> outgoing_;
};

}  // namespace halvex::ui_library
