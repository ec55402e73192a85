#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex {
class OsApi;
class PlatformAgnosticAppLifecycleListener;
class WindowsAppLifecycleListener;
namespace feature_flags {
class FeatureFlagRepository;
}
}  // namespace halvex

namespace halvex::ui {

// Where a lifecycle-aware widget takes its flag and its lifecycle events from; empty members
// come from the service locator (the lifecycle listener: the process-wide one).
struct LifecycleSources {
  std::shared_ptr<feature_flags::FeatureFlagRepository> featureFlags;
  std::shared_ptr<OsApi> osApi;
  WindowsAppLifecycleListener* listener = nullptr;
};

// Shows the builder's view, rebuilt without animation while the application is paused, so that
// a paused program draws no animation frames. With lifecycle listeners switched off it always
// animates.
class LifecycleAnimatedWidget final : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(bool animate)>;
  explicit LifecycleAnimatedWidget(Builder builder, LifecycleSources sources = {}, QWidget* parent = nullptr);
  ~LifecycleAnimatedWidget() override;

  bool isPaused() const { return paused_; }
  bool listens() const { return listener_ != nullptr; }
  QWidget* view() const { return view_; }

private:
  void setPaused(bool paused);
  void rebuild();

  Builder builder_;
  bool paused_ = false;
  QWidget* view_ = nullptr;
  std::unique_ptr<PlatformAgnosticAppLifecycleListener> listener_;
};

// The standard large busy indicator: the library's spinner in an 80 x 80 box.
class LifecycleSpinner {
public:
  static QWidget* loadingSpinner(const ui_library::Theme& theme, LifecycleSources sources = {});
};

// The platform's indeterminate circle; hidden while the application is paused.
QWidget* halvexCircularProgressIndicator(QColor color, double strokeWidth, QString screenReaderText,
                                         LifecycleSources sources = {});

// The standard small busy indicator: a 24 x 24 circle, stroke 2, in the secondary colour unless given.
QWidget* halvexLoader(const ui_library::Theme& theme, QString screenReaderText, std::optional<QColor> color = std::nullopt,
                      LifecycleSources sources = {});

}  // namespace halvex::ui
