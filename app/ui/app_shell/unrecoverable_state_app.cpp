/*
 * Builds the plain screens that must work without the app's theme or services: a light palette, a
 * centred message and the error screen made from both. The texts come from the system's locale
 * alone, and the message builder and the palette are shared with the window that waits for a
 * running copy.
 */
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

// Appends to the layout in the order icon, title, body, so whatever the caller adds afterwards
// lands below them. The owner becomes the labels' parent and destroys them, and its style supplies
// the icon. The name is a prefix: "error" gives "errorIcon", "errorTitle" and "errorBody".
void addPlainMessage(QVBoxLayout& layout, const QString& name, QStyle::StandardPixmap icon, int iconSize,
                     const QString& title, const QString& body, QWidget* owner) {
  layout.setSpacing(16);
  auto* picture = new QLabel(owner);
  picture->setObjectName(name + "Icon");
  picture->setPixmap(owner->style()->standardIcon(icon).pixmap(iconSize, iconSize));
  picture->setAlignment(Qt::AlignCenter);

  auto* heading = new QLabel(title, owner);
  heading->setObjectName(name + "Title");
  QFont titleFont = heading->font();
  // Scales from the inherited font, so a 10 pt default gives a 15 pt title.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  heading->setFont(titleFont);
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);

  auto* text = new QLabel(body, owner);
  text->setObjectName(name + "Body");
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);

  layout.addWidget(picture);
  layout.addWidget(heading);
  layout.addWidget(text);
}

// Child widgets inherit these two roles, which is how the labels get their dark text; roles not
// set here still come from the application's palette. The fill is needed because a widget placed
// inside another window does not paint its own background by default.
void useLightPalette(QWidget& widget) {
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
  light.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
  widget.setPalette(light);
  widget.setAutoFillBackground(true);
}

ErrorNeedsRestart::ErrorNeedsRestart(const l10n::AppLocalizations& texts, QWidget* parent) : QWidget(parent) {
  setObjectName("errorNeedsRestart");
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  addPlainMessage(*layout, "error", QStyle::SP_MessageBoxCritical, 64, fromUtf8(texts.errorScreenTitle()),
                  fromUtf8(texts.errorScreenBody()), this);
}

UnrecoverableStateApp::UnrecoverableStateApp(QWidget* parent) : QWidget(parent) {
  setObjectName("unrecoverableStateApp");
  // Light theme whatever the desktop's theme is.
  useLightPalette(*this);
  auto* layout = new QVBoxLayout(this);
  const auto system = l10n::Locale::parse(hostlink::UserLocaleSettings().localeName());
  const auto texts = l10n::lookupAppLocalizations(l10n::resolveLocale(system, l10n::allSupportedLocales()));
  // The texts may go when this constructor ends: the labels hold their own QString copies.
  layout->addWidget(new ErrorNeedsRestart(*texts, this));
}

}  // namespace halvex::ui
