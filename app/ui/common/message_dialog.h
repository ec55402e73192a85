#pragma once
#include <QString>

#include <functional>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

enum class MessageDialogKind { warning, error, info };

struct MessageDialogButton {
  MessageDialogButton(QString text, std::function<void()> onPressed, bool destructive = false)
      : text(std::move(text)), onPressed(std::move(onPressed)), destructive(destructive) {}
  QString text;
  std::function<void()> onPressed;
  bool destructive;
};

// A button's options with a text and an action (nothing else set).
ui_library::ButtonOptions buttonOptions(QString text, std::function<void()> onPressed);

// A dialog of the program: the attention glyph at 36 in the kind's colour, a title, a wrapped
// text and a primary and an optional secondary button; a close button when onClose is given.
ui_library::HalvexDialog* messageDialog(const ui_library::Theme& theme, MessageDialogKind kind, QString title,
                                        QString text, MessageDialogButton primary,
                                        std::optional<MessageDialogButton> secondary = std::nullopt,
                                        std::function<void()> onClose = nullptr);

// "No Internet connection" (a warning) with "Retry" and "Cancel".
ui_library::HalvexDialog* noInternetConnectionDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& t,
                                                     std::function<void()> onRetry, std::function<void()> onCancel);

}  // namespace halvex::ui
