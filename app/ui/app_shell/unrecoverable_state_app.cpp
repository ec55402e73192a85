#include "ui/app_shell/unrecoverable_state_app.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>

namespace halvex::ui {

ErrorNeedsRestart::ErrorNeedsRestart(QWidget* parent) : QWidget(parent) {
  setObjectName("errorNeedsRestart");
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(16);

  auto* icon = new QLabel(this);
  icon->setObjectName("errorIcon");
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);

  auto* title = new QLabel(tr("Something went wrong"), this);
  title->setObjectName("errorTitle");
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);

  auto* body = new QLabel(tr("An unexpected error occurred and Halvex Ovrella cannot continue.\n"
                             "Please restart the application."),
                          this);
  body->setObjectName("errorBody");
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);

  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(body);
}

UnrecoverableStateApp::UnrecoverableStateApp(QWidget* parent) : QWidget(parent) {
  setObjectName("unrecoverableStateApp");
  // Light theme whatever the desktop's theme is.
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
  light.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
  setPalette(light);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new ErrorNeedsRestart(this));
}

}  // namespace halvex::ui
