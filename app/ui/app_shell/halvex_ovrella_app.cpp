#include "ui/app_shell/halvex_ovrella_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvex::ui {

HalvexOvrellaApp::HalvexOvrellaApp(const startup::AppColors& colors, QWidget* parent) : QWidget(parent) {
  setObjectName("halvexOvrellaApp");
  const QColor primary = QColor::fromRgba(colors.primary);
  const QColor secondary = QColor::fromRgba(colors.secondary);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, secondary);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QLabel(tr("Halvex Ovrella"), this);
  header->setObjectName("appHeader");
  header->setStyleSheet(QString("background-color: %1; color: white; padding: 12px; font-size: 18px; font-weight: bold;")
                            .arg(primary.name()));
  auto* body = new QLabel(tr("Connect a device over USB, or pick a simulated device in demo mode."), this);
  body->setObjectName("appBody");
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  layout->addWidget(header);
  layout->addWidget(body, 1);
}

}  // namespace halvex::ui
