/*
 * Builds an error dialog with one row per problem, an icon beside its translated text, above a
 * hint and an OK button. The constructor fills a scroll area with the rows and wraps everything in
 * the library's error dialog, which becomes a child of this widget. No layout manages that child,
 * so resizeEvent() has to stretch it over the widget and limit the height of the list.
 */
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/theme/colors.h"
#include "ui/common/common_widgets.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"

namespace halvex::ui {

using namespace ui_library;

PrintLabelConfigurationFileInvalidDialog::PrintLabelConfigurationFileInvalidDialog(
    const Theme& theme, const l10n::AppLocalizations& texts, manufacturing::LabelProblems problems,
    std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget;
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  for (const auto& problem : problems) {
    const QString text = qtext(problem->translatedMessage(texts));
    rows_ << text;
    auto* row = new QHBoxLayout;
    row->addWidget(new HalvexIcon(HalvexIcons::attention, 24, theme.colorScheme.error), 0, Qt::AlignTop);
    row->addWidget(new StyledText(text, theme.textTheme.bodyMedium, 4), 1);
    rows->addLayout(row);
  }
  rows->addStretch();
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
  column->addWidget(thinDivider());
  column->addWidget(new StyledText(qtext(texts.editPrinterLabelConfigurationFileAndUploadAgain()),
                                   theme.textTheme.bodyMedium, 3));
  auto* ok = new PrimaryButton(theme, buttonOptions(std::move(onClose), qtext(texts.ok())));
  ok_ = ok;
  column->addWidget(ok);
  dialog_ = HalvexDialog::error(theme, qtext(texts.printerLabelConfigurationFileIsInvalidTitle()), content);
  dialog_->setParent(this);
}

// The parent of list_ is the scroll area's viewport, and the viewport's parent is the scroll area,
// hence the two steps up. A height of 900 leaves 900 - 350 - 160 = 390 pixels for the list; from
// 590 downwards the floor of 80 applies, so the list never gets a zero or negative maximum.
void PrintLabelConfigurationFileInvalidDialog::resizeEvent(QResizeEvent* event) {
  dialog_->setGeometry(rect());
  // At most the window's height minus 350 tall: longer lists scroll.
  list_->parentWidget()->parentWidget()->setMaximumHeight(std::max(80, event->size().height() - 350 - 160));
}

}  // namespace halvex::ui
