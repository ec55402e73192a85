/*
 * Provides busy indicators that stop animating while the application is paused.
 * LifecycleAnimatedWidget wraps a builder function: a lifecycle event changes the paused state,
 * which deletes the current view and asks the builder for a new one with animation on or off. The
 * factory functions at the end supply such builders for the library's spinner and for the circle
 * drawn here. Names and fixed sizes that they set belong to the wrapper, so they last through each
 * rebuild.
 */
#include "ui/common/lifecycle_animation.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "application/platform/os_api.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {
namespace {

// An arc of a quarter turn running round once a second, in one colour and stroke.
class CircularProgressIndicator final : public QWidget {
public:
  CircularProgressIndicator(QColor color, double strokeWidth, QString screenReaderText)
      : color_(color), strokeWidth_(strokeWidth) {
    setObjectName("circularProgressIndicator");
    setAccessibleName(screenReaderText);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(360.0);
    animation_->setDuration(1000);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    animation_->start();
  }
  QSize sizeHint() const override { return {36, 36}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, strokeWidth_);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The pen is centred on the arc's path, so half of its width would fall outside the widget; a
    // stroke of 2 moves the box in by 1 on each side.
    const double inset = strokeWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. An
    // animation value of 0 gives 90 * 16 = 1440, which is twelve o'clock, and a value of 90 gives
    // 0, which is three o'clock. The start thus moves clockwise, and the negative span draws the
    // quarter turn in the same direction.
    const int start = static_cast<int>((90 - animation_->currentValue().toDouble()) * 16);
    painter.drawArc(box, start, -90 * 16);
  }

private:
  QColor color_;
  double strokeWidth_;
  QVariantAnimation* animation_;
};

}  // namespace

LifecycleAnimatedWidget::LifecycleAnimatedWidget(Builder builder, LifecycleSources sources, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto flags = sources.featureFlags;
  // Without a locator (a screen drawn alone) there are no lifecycle events to follow.
  if (!flags && ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<feature_flags::FeatureFlagRepository>())
    flags = ioc::serviceLocator()->get<feature_flags::FeatureFlagRepository>();
  auto osApi = sources.osApi;
  if (!osApi && ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<OsApi>())
    osApi = ioc::serviceLocator()->get<OsApi>();
  // If the flag is off or either source is absent, listener_ stays null, no event arrives and the
  // view keeps its animation.
  if (flags && osApi && flags->isEnabled(feature_flags::FeatureFlagName::lifecycleListenersEnabled)) {
    // The callbacks hold a guarded pointer, which turns null when the widget is deleted, so a late
    // event does nothing.
    QPointer<LifecycleAnimatedWidget> self(this);
    listener_ = std::make_unique<PlatformAgnosticAppLifecycleListener>(
        [self] { if (self) self->setPaused(false); }, *osApi, std::nullopt,
        [self] { if (self) self->setPaused(true); }, std::nullopt, sources.listener);
  }
  rebuild();
}

LifecycleAnimatedWidget::~LifecycleAnimatedWidget() {
  if (listener_) listener_->dispose();
}

void LifecycleAnimatedWidget::setPaused(bool paused) {
  // A repeated event must not rebuild, as that would replace the view and start its animation
  // over.
  if (paused == paused_) return;
  paused_ = paused;
  rebuild();
}

void LifecycleAnimatedWidget::rebuild() {
  if (view_) {
    layout()->removeWidget(view_);
    delete view_;
  }
  view_ = builder_(!paused_);
  if (!view_) return;
  // A new widget counts as hidden until it is first shown, so isHidden alone cannot tell whether
  // the builder called hide(); the attribute is set only by an explicit show or hide. Both are
  // read before addWidget, because getting a new parent changes a widget's visibility.
  const bool hiddenByBuilder = view_->testAttribute(Qt::WA_WState_ExplicitShowHide) && view_->isHidden();
  layout()->addWidget(view_);
  // A page added to a shown widget would show only later; show it now unless the builder hid it.
  if (!hiddenByBuilder) view_->show();
}

QWidget* LifecycleSpinner::loadingSpinner(const ui_library::Theme& theme, LifecycleSources sources) {
  // The theme is captured by copy because the builder runs again at later pauses, when the
  // caller's reference may no longer be valid.
  auto* spinner = new LifecycleAnimatedWidget(
      [theme](bool animate) -> QWidget* { return new ui_library::HalvexSpinner(theme, animate); }, std::move(sources));
  spinner->setObjectName("lifecycleSpinner");
  spinner->setFixedSize(80, 80);
  return spinner;
}

QWidget* halvexCircularProgressIndicator(QColor color, double strokeWidth, QString screenReaderText,
                                         LifecycleSources sources) {
  return new LifecycleAnimatedWidget(
      [=](bool animate) -> QWidget* {
        auto* circle = new CircularProgressIndicator(color, strokeWidth, screenReaderText);
        // This explicit hide is what rebuild() looks for, so the circle stays hidden after it is
        // added to the layout.
        if (!animate) circle->hide();
        return circle;
      },
      std::move(sources));
}

QWidget* halvexLoader(const ui_library::Theme& theme, QString screenReaderText, std::optional<QColor> color,
                      LifecycleSources sources) {
  auto* loader = halvexCircularProgressIndicator(color.value_or(theme.colorScheme.secondary), 2,
                                                 std::move(screenReaderText), std::move(sources));
  loader->setObjectName("halvexLoader");
  loader->setFixedSize(24, 24);
  return loader;
}

}  // namespace halvex::ui
