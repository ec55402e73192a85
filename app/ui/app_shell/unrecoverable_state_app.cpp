#include "ui/app_shell/unrecoverable_state_app.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>

#include "l10n/app_localizations_delegate.h"
#include "hostlink/user_locale_settings.h"

namespace halvex::ui {
namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ErrorNeedsRestart::ErrorNeedsRestart(const l10n::AppLocalizations& texts, QWidget* parent) : QWidget(parent) {
  setObjectName("errorNeedsRestart");
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(16);

  auto* icon = new QLabel(this);
  icon->setObjectName("errorIcon");
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);

  auto* title = new QLabel(fromUtf8(texts.errorScreenTitle()), this);
  title->setObjectName("errorTitle");
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);

  auto* body = new QLabel(fromUtf8(texts.errorScreenBody()), this);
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
  const auto system = l10n::Locale::parse(hostlink::UserLocaleSettings().localeName());
  const auto texts = l10n::lookupAppLocalizations(l10n::resolveLocale(system, l10n::allSupportedLocales()));
  layout->addWidget(new ErrorNeedsRestart(*texts, this));
}

}  // namespace halvex::ui
