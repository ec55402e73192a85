#pragma once
#include <QPointer>
#include <QWidget>

#include "application/app_shell/app_shell.h"

namespace halvex::ui {

// The program's one window. What runs in it is replaced as a whole: the root screen, or the
// error-needs-restart application after an unrecoverable failure. The window stays hidden while
// the first frame is held back (the splash).
class QtAppShell final : public startup::AppShell {
public:
  QtAppShell() = default;
  ~QtAppShell() override;

  void ensureInitialized() override;
  void deferFirstFrame() override;
  void allowFirstFrame() override;
  void runUnrecoverableStateApp() override;
  void runRootApp(const startup::AppColors& colors) override;

  QWidget* window() const { return window_; }
  QWidget* content() const { return content_; }

private:
  void replaceContent(QWidget* content);
  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  bool firstFrameDeferred_ = false;
};

}  // namespace halvex::ui
