#include "ui/app_shell/qt_app_shell.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/app_shell/halvex_ovrella_app.h"
#include "ui/app_shell/unrecoverable_state_app.h"
#include "ui/window/window_placement.h"

namespace halvex::ui {

QtAppShell::~QtAppShell() {
  // At process exit the application object is gone before this static owner: a widget can no
  // longer be destroyed then, and the process is ending anyway.
  if (QCoreApplication::instance() != nullptr) delete window_.data();
}

void QtAppShell::ensureInitialized() {
  if (window_) return;
  window_ = new QWidget();
  window_->setObjectName("halvexMainWindow");
  window_->setWindowTitle(QApplication::applicationName());
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const WindowPlacement placement = startPlacement(screen->availableGeometry());
    window_->setGeometry(placement.geometry);
    if (placement.maximized) window_->setWindowState(Qt::WindowMaximized);
  } else {
    window_->resize(kPreferredWindowSize);
  }
}

void QtAppShell::deferFirstFrame() {
  ensureInitialized();
  firstFrameDeferred_ = true;
}

void QtAppShell::allowFirstFrame() {
  ensureInitialized();
  firstFrameDeferred_ = false;
  if (!window_->isVisible()) window_->show();
}

void QtAppShell::runUnrecoverableStateApp() { replaceContent(new UnrecoverableStateApp()); }

void QtAppShell::runRootApp(const startup::AppColors& colors) { replaceContent(new HalvexOvrellaApp(colors)); }

void QtAppShell::replaceContent(QWidget* content) {
  ensureInitialized();
  if (content_) {
    window_->layout()->removeWidget(content_);
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();  // it may be the sender of the event being handled
  }
  content_ = content;
  window_->layout()->addWidget(content);
  if (!firstFrameDeferred_ && !window_->isVisible()) window_->show();
}

}  // namespace halvex::ui
