/*
 * Assembles the program's message dialogs from a kind, a title, a text and one or two buttons. The
 * kind selects both the icon's colour and the library dialog that is created, and the text is laid
 * out as a column of paragraphs. noInternetConnectionDialog is a ready-made warning on top of
 * messageDialog, with retry as the primary button and cancel as the secondary one.
 */
#include "ui/common/message_dialog.h"

#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/colors.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

// Sets just the text and the callback; the other options keep the library's defaults.
ButtonOptions buttonOptions(QString text, std::function<void()> onPressed) {
  ButtonOptions options;
  options.text = std::move(text);
  options.onPressed = std::move(onPressed);
  return options;
}

HalvexDialog* messageDialog(const Theme& theme, MessageDialogKind kind, QString title, QString text,
                            MessageDialogButton primary, std::optional<MessageDialogButton> secondary,
                            std::function<void()> onClose) {
  const auto colors = SemanticColors::light();
  const QColor color = kind == MessageDialogKind::error     ? colors.error.value
                       : kind == MessageDialogKind::warning ? colors.warning.value
                                                            : colors.info.value;
  HalvexDialogOptions options;
  options.icon = new HalvexIcon(HalvexIcons::attention, 36, color);
  ButtonOptions first = buttonOptions(primary.text, primary.onPressed);
  // The two button classes are different types, so one side is cast to the common base to give the
  // conditional expression a single type.
  options.primaryButton = primary.destructive ? static_cast<HalvexButton*>(new PrimaryDestructiveButton(theme, first))
                                              : new PrimaryButton(theme, first);
  if (secondary) options.secondaryButton = new SecondaryButton(theme, buttonOptions(secondary->text, secondary->onPressed));
  options.onCloseButtonPressed = std::move(onClose);
  // Paragraphs (split at empty lines) each wrap on their own.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // "A\n\nB" becomes two widgets, 16 pixels apart, while a single "\n" stays inside its paragraph.
  // An empty text still yields one, empty, paragraph. notOpenedText relies on this split to set
  // the path or address apart from the explanation.
  for (const QString& paragraph : text.split(QStringLiteral("\n\n"))) {
    auto* line = new StyledText(paragraph, theme.dialogContentStyle, 0);
    line->setObjectName("dialogText");
    column->addWidget(line);
  }
  switch (kind) {
    case MessageDialogKind::error: return HalvexDialog::error(theme, std::move(title), content, options);
    case MessageDialogKind::warning: return HalvexDialog::warning(theme, std::move(title), content, options);
    // Info leaves the switch for the return below it, so the function also ends in a return for a
    // value outside the enumerators.
    case MessageDialogKind::info: break;
  }
  return HalvexDialog::info(theme, std::move(title), content, options);
}

HalvexDialog* noInternetConnectionDialog(const Theme& theme, const l10n::AppLocalizations& t,
                                         std::function<void()> onRetry, std::function<void()> onCancel) {
  return messageDialog(theme, MessageDialogKind::warning, qtext(t.noInternetConnectionTitle()),
                       qtext(t.noInternetConnectionContent()), {qtext(t.retry()), std::move(onRetry)},
                       MessageDialogButton{qtext(t.cancel()), std::move(onCancel)});
}

}  // namespace halvex::ui
