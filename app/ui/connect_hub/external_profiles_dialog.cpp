/*
 * Builds the dialog that lists external profiles with their error messages, above a hint about the
 * logs and an OK button. The rows are made once from the passed errors and do not follow later
 * changes. OK just runs the caller's callback, so closing the dialog is up to that callback.
 */
#include "ui/connect_hub/external_profiles_dialog.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "ui/common/common_widgets.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

using namespace ui_library;

// The dialog is returned without a parent, so the caller has to give it one or delete it. An empty
// error list still gives a complete dialog, only without rows.
QWidget* makeExternalProfilesCouldNotBeLoadedDialog(const Theme& theme, const l10n::AppLocalizations& t,
                                                    const std::vector<ExternalProfileError>& externalProfileErrors,
                                                    std::function<void()> onOk, int windowHeight) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Leaves 350 pixels of the window for everything outside the list, but never caps the list below
  // 120. A window height of 800 gives a limit of 450; a height of 400 would give 50 and is raised
  // to 120.
  scroll->setMaximumHeight(std::max(120, windowHeight - 350));
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  TextStyle grey = theme.textTheme.bodySmall;
  grey.color = QColor(0x80, 0x80, 0x80);
  for (const auto& error : externalProfileErrors) {
    auto* item = new QWidget;
    item->setObjectName("externalProfileError");
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(new HalvexIcon(HalvexIcons::attention, 24, theme.colorScheme.error), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new StyledText(QString::fromStdString(error.profileName), theme.textTheme.titleSmall));
    // Each message gets its own line under the profile name. fromStdString reads the bytes as
    // UTF-8.
    for (const auto& message : error.errorMessages) texts->addWidget(new StyledText(QString::fromStdString(message), grey, 0));
    row->addLayout(texts, 1);
    listColumn->addWidget(item);
  }
  // The list is stretched to the scroll area's size, so this takes up the spare height and keeps a
  // few rows together at the top.
  listColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll);
  column->addSpacing(16);
  column->addWidget(makeDivider());
  column->addSpacing(16);
  column->addWidget(new StyledText(qtext(t.checkLogsOrEnableShowLogsOnErrorsForMoreDetails()), theme.textTheme.titleSmall, 0));
  column->addSpacing(16);
  ButtonOptions ok;
  ok.text = qtext(t.ok());
  ok.onPressed = std::move(onOk);
  auto* okButton = new PrimaryButton(theme, ok);
  okButton->setObjectName("externalProfilesOk");
  column->addWidget(okButton);
  auto* dialog = new HalvexDialog(theme, qtext(t.externalProfilesCouldNotBeLoaded()), content, theme.colorScheme.error, {});
  dialog->setObjectName("externalProfilesCouldNotBeLoadedDialog");
  return dialog;
}

}  // namespace halvex::ui
