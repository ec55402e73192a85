#pragma once
#include <QLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/manufacturing_tool/angle_correction_curve.h"
#include "domain/manufacturing_tool/label_info.h"
#include "domain/manufacturing_tool/label_layout.h"
#include "domain/manufacturing_tool/production_file.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/units/unit.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::files {
class FileException;
}  // namespace halvex::files

namespace halvex::ui_library {
class TextInputField;
class StyledText;
}  // namespace halvex::ui_library

namespace halvex::ui {

// Button and toast options from their few fields.
ui_library::ButtonOptions buttonOptions(std::function<void()> onPressed, QString text,
                                        std::optional<ui_library::Glyph> icon = std::nullopt);
ui_library::ToastContent toastContent(QString title, QString content, std::function<void()> onClose);
// Why a curve file was refused, in the texts' language.
std::string curveFileProblemText(const l10n::AppLocalizations& t, const manufacturing::CurveFileProblem& problem);
// The toast of a refused curve file: the reason the file was refused, then what to do.
ui_library::ToastContent curveFileRefusedToast(const l10n::AppLocalizations& t, const files::FileException* refused,
                                               std::function<void()> onClose);

// Each workflow's own icon in the theme's icon set.
ui_library::Glyph workflowIcon(manufacturing::ManufacturingToolWorkflow workflow);
// A workflow's icon in the step lists: the theme's icon colour when the workflow takes part, its
// disabled colour otherwise.
QWidget* workflowIconOf(const ui_library::Theme& theme, manufacturing::ManufacturingToolWorkflow workflow, double size,
                        bool takesPart);
// The check mark of a finished workflow or device, in the theme's success colour.
QWidget* doneCheckMark(const ui_library::Theme& theme);

// A step's sections of parameters as the theme's cards, one per section with visible parameters;
// values that differ from `reference` are marked. Numbers are shown and read in `units`, the ones
// the step's value editing takes them in. Without `onChange` every row is read-only.
QWidget* stepSectionCards(const ui_library::Theme& theme, const std::vector<SectionUiModel>& sections,
                          const std::vector<DisplayParameterUiModel>& reference, const units::UnitSettings& units,
                          std::function<void(const DisplayParameter&, const ParameterValue&)> onChange,
                          const l10n::AppLocalizations* texts = nullptr);

// A thin horizontal rule between the rows of a card.
QWidget* thinDivider(QWidget* parent = nullptr);

// A row that shows a label and its value and, when tapped, a field and a confirm button; the
// number kind refuses an empty field, 0 and numbers above its maximum with the catalogue's texts.
class EditableValueRow final : public QWidget {
  Q_OBJECT
public:
  struct NumberLimits {
    int maximum = 1;
  };
  EditableValueRow(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, QString label, QString value,
                   std::function<void(const QString&)> onConfirmed, std::optional<NumberLimits> number = std::nullopt,
                   QString placeholder = {}, QWidget* parent = nullptr);
  bool isExpanded() const { return editor_ && editor_->isVisible(); }
  void expand();
  // Confirms what the field holds; false when the number check refused it.
  bool confirm();
  ui_library::TextInputField* field() const { return field_; }
  ui_library::StyledText* valueText() const { return value_; }

private:
  const l10n::AppLocalizations& texts_;
  std::function<void(const QString&)> onConfirmed_;
  std::optional<NumberLimits> number_;
  ui_library::StyledText* value_ = nullptr;
  QWidget* editor_ = nullptr;
  ui_library::TextInputField* field_ = nullptr;
};

// What the printing settings rows change.
struct PrintingSettingsActions {
  std::function<void(std::string)> onPrinterSelected, onProjectNameChanged, onCompanyNameChanged;
  // The printers as they are now, asked for when the printer list opens; none: the settings' list.
  std::function<std::vector<std::string>()> listPrinters;
  std::function<void(int)> onNumberOfLabelsPerDeviceChanged, onNextPrintableColumnPositionChanged,
      onNextPrintableRowPositionChanged;
};
// The actions of a state holder with the printing settings' change operations.
template <typename Cubit>
PrintingSettingsActions printingSettingsActionsOf(Cubit* c) {
  PrintingSettingsActions a;
  a.onPrinterSelected = [c](std::string v) { c->onPrinterSelected(std::move(v)); };
  a.listPrinters = [c] { return c->listPrinters(); };
  a.onProjectNameChanged = [c](std::string v) { c->onProjectNameChanged(std::move(v)); };
  a.onCompanyNameChanged = [c](std::string v) { c->onCompanyNameChanged(std::move(v)); };
  a.onNumberOfLabelsPerDeviceChanged = [c](int v) { c->onNumberOfLabelsPerDeviceChanged(v); };
  a.onNextPrintableColumnPositionChanged = [c](int v) { c->onNextPrintableColumnPositionChanged(v); };
  a.onNextPrintableRowPositionChanged = [c](int v) { c->onNextPrintableRowPositionChanged(v); };
  return a;
}
// The rows of a run's printing settings, each after a divider: printer, project and company
// names, labels per device (1 up to the labels of a page) and the next position on the page.
void addPrintingSettingsRows(QLayout* rows, const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                             const manufacturing::PrintingSettings& settings, const manufacturing::LabelInfo* labels,
                             const PrintingSettingsActions& actions);

// The tab's empty-file placeholder: a grey file icon above a grey text.
QWidget* noFilePlaceholder(const ui_library::Theme& theme, const QString& text, int height, QWidget* parent = nullptr);

}  // namespace halvex::ui
