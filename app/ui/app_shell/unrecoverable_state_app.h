#pragma once
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/app_localizations.h"

namespace halvex::ui {

// An icon, a bold title and a wrapped body, centred (objects "<name>Icon", "<name>Title",
// "<name>Body"): the screens shown without the app's theme.
void addPlainMessage(QVBoxLayout& layout, const QString& name, QStyle::StandardPixmap icon, int iconSize,
                     const QString& title, const QString& body, QWidget* owner);
// The light theme's window colours, whatever the desktop's theme is.
void useLightPalette(QWidget& widget);

// The only screen left after an unrecoverable failure: an icon, a title and a request to restart.
class ErrorNeedsRestart final : public QWidget {
  Q_OBJECT
public:
  explicit ErrorNeedsRestart(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
};

// A minimal application in the light theme whose only screen is ErrorNeedsRestart, in the
// system's language when it is one of the seven, else English (no settings are read: the
// services may be what failed).
class UnrecoverableStateApp final : public QWidget {
  Q_OBJECT
public:
  explicit UnrecoverableStateApp(QWidget* parent = nullptr);
};

}  // namespace halvex::ui
