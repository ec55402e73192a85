#pragma once
#include <QWidget>

#include <functional>

#include "domain/manufacturing_tool/print_label_exceptions.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

// Lists the problems of a refused label configuration, in their order, with an OK button.
// Callers show it in their popup and remove the popup in `onClose`.
class PrintLabelConfigurationFileInvalidDialog final : public QWidget {
  Q_OBJECT
public:
  PrintLabelConfigurationFileInvalidDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                           manufacturing::LabelProblems problems, std::function<void()> onClose,
                                           QWidget* parent = nullptr);
  // The problem texts as the rows show them.
  const QStringList& rowTexts() const { return rows_; }
  QWidget* okButton() const { return ok_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QStringList rows_;
  QWidget* dialog_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* ok_ = nullptr;
};

}  // namespace halvex::ui
