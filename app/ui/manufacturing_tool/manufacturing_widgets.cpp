/*
 * Builds widgets and texts for the manufacturing tool: messages for refused curve files, workflow
 * icons, parameter cards, rows that open for editing, and the list of printing settings. Input
 * leaves through callbacks. Text typed into a number field is checked or converted before its
 * callback runs, in EditableValueRow::confirm() for rows and in the onChanged wrapper of
 * stepSectionCards for cards. addPrintingSettingsRows combines dividers, dropdowns and editable
 * rows, and takes its values from the settings at build time, so a changed setting shows once the
 * rows are built again.
 */
#include "ui/manufacturing_tool/manufacturing_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <set>

#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "application/use_cases/value_editing/entered_number.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/input_formatter.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/theme/colors.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/mid/workflow_screen_parts.h"

namespace halvex::ui {

using namespace ui_library;
using manufacturing::ManufacturingToolWorkflow;

// Options not set here keep the library's defaults; without an icon the button gets none.
ButtonOptions buttonOptions(std::function<void()> onPressed, QString text, std::optional<Glyph> icon) {
  ButtonOptions o;
  o.onPressed = std::move(onPressed);
  o.text = std::move(text);
  o.icon = icon;
  return o;
}

ToastContent toastContent(QString title, QString content, std::function<void()> onClose) {
  ToastContent c;
  c.title = std::move(title);
  c.content = std::move(content);
  c.onClosePressed = std::move(onClose);
  return c;
}

// The switch has no default label, which lets a compiler warn when a new kind is added. A kind
// that leaves the switch gets the general unreadable text at the end.
std::string curveFileProblemText(const l10n::AppLocalizations& t, const manufacturing::CurveFileProblem& problem) {
  using Kind = manufacturing::CurveFileProblem::Kind;
  const auto point = problem.point, line = problem.line;
  switch (problem.kind) {
    case Kind::unreadable: break;
    case Kind::tooLarge:
      // The limit is in bytes and shown in units of 1024, with a fraction cut off: 2048 gives 2,
      // and 2560 also gives 2.
      return t.curveFileTooLarge(static_cast<int64_t>(manufacturing::AngleCorrectionCurveFactory::kMaxFileSize / 1024));
    case Kind::notXml: return t.curveFileNotXml(line);
    case Kind::documentType: return std::string(t.curveFileDocumentType());
    case Kind::elementMissing: return t.curveFileElementMissing(point, line, problem.element);
    case Kind::notAWholeNumber: return t.curveFileNotAWholeNumber(problem.element, problem.value, point, line);
    case Kind::notANumber: return t.curveFileNotANumber(problem.element, problem.value, point, line);
    case Kind::pointCount:
      return t.curveFilePointCount(problem.count, static_cast<int64_t>(manufacturing::AngleCorrectionCurve::kPointCount));
    case Kind::notRising: return t.curveFileNotRising(problem.value, point, line, problem.previous);
  }
  return std::string(t.curveFileUnreadable());
}

// When a specific problem is known, its text goes on the first line and the general advice on the
// second. Otherwise the advice stands alone, without an empty line above it.
ToastContent curveFileRefusedToast(const l10n::AppLocalizations& t, const files::FileException* refused,
                                   std::function<void()> onClose) {
  const manufacturing::CurveFileProblem* problem = manufacturing::curveFileProblem(refused);
  const std::string reason = problem ? curveFileProblemText(t, *problem) : std::string();
  const std::string advice(t.pleaseUploadAValidAngleCorrectionCurveFile());
  return toastContent(qtext(t.invalidHalvexFileUploaded()),
                      QString::fromStdString(reason.empty() ? advice : reason + "\n" + advice), std::move(onClose));
}

Glyph workflowIcon(ManufacturingToolWorkflow workflow) {
  // The starting value covers an enum value outside the cases, so the lookup below still gets a
  // name.
  const char* name = "configure";
  switch (workflow) {
    case ManufacturingToolWorkflow::preCommissioning: name = "configure"; break;
    case ManufacturingToolWorkflow::vavCalibration: name = "flow"; break;
    case ManufacturingToolWorkflow::angleCorrection: name = "angleCorrectionCurve"; break;
    case ManufacturingToolWorkflow::printLabel: name = "printer"; break;
  }
  // The lookup result is dereferenced directly, so the names above must exist in the icon set.
  return *HalvexIcons::iconDataFromValue(name);
}

// The icon is created without a parent; the caller has to put it into a layout or give it one, or
// it is never deleted.
QWidget* workflowIconOf(const Theme& theme, ManufacturingToolWorkflow workflow, double size, bool takesPart) {
  return new HalvexIcon(workflowIcon(workflow), size, takesPart ? theme.iconColor : theme.disabledColor);
}

QWidget* doneCheckMark(const Theme& theme) {
  return new HalvexIcon(*HalvexIcons::iconDataFromValue("check"), 24, theme.semanticColors().success.value);
}

// Makes one card for each section that has a visible parameter. An empty onChange leaves the cards
// without a change handler.
QWidget* stepSectionCards(const Theme& theme, const std::vector<SectionUiModel>& sections,
                          const std::vector<DisplayParameterUiModel>& reference, const units::UnitSettings& units,
                          std::function<void(const DisplayParameter&, const ParameterValue&)> onChange,
                          const l10n::AppLocalizations* texts) {
  auto* box = new QWidget;
  box->setObjectName("stepSectionCards");
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // The card options point at this local object, so the pointer is valid only until this function
  // returns.
  const SectionUiModel referenceSection{std::nullopt, reference};
  for (const auto& section : sections) {
    SectionUiModel shown{section.title, {}};
    // Collects the names of the number parameters, because the change callback receives the
    // parameter and its text but has to know whether to convert it. The lambda copies the set,
    // since it outlives this loop pass.
    std::set<std::string> numbers;
    for (const auto& parameter : section.parameters) {
      if (!parameter.isVisible) continue;
      if (parameter.kind == WidgetType::number) numbers.insert(parameter.displayParameter.name);
      shown.parameters.push_back(parameter);
    }
    // A section whose parameters are all hidden gets no card, which avoids a title with nothing
    // below it.
    if (shown.parameters.empty()) continue;
    workflow_parts::SectionCardOptions options;
    options.reference = &referenceSection;
    options.texts = texts;
    if (onChange)
      options.onChanged = [onChange, numbers](const DisplayParameter& parameter, const std::string& text) {
        if (!numbers.count(parameter.name)) return onChange(parameter, ParameterValue(text));
        // A number's field shows its unit after the value; "," and "." are both a decimal sign.
        const auto number = numberFromText(QString::fromStdString(text).trimmed().section(' ', 0, 0).toStdString());
        if (number) onChange(parameter, ParameterValue(*number));  // not a number: nothing to write
      };
    QWidget* card = workflow_parts::sectionCard(theme, shown, units, options);
    // Room between the card's frame and its rows.
    if (auto* l = card->layout()) {
      // The margins are added to those the card already has: a left margin of 8 becomes 24.
      const QMargins m = l->contentsMargins();
      l->setContentsMargins(m.left() + 16, m.top() + 12, m.right() + 16, m.bottom() + 12);
    }
    column->addWidget(card);
  }
  return box;
}

QWidget* thinDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain child widget paints no background of its own. Without this flag the palette colour set
  // below would not show and the line would be invisible.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, palette::lightGrey);
  line->setPalette(p);
  return line;
}

// Lays out the label, the current value and an edit button, with an editor below that stays hidden
// until expand(). Passing number turns the field into a whole-number input; without it free text
// is accepted.
EditableValueRow::EditableValueRow(const Theme& theme, const l10n::AppLocalizations& texts, QString label, QString value,
                                   std::function<void(const QString&)> onConfirmed, std::optional<NumberLimits> number,
                                   QString placeholder, QWidget* parent)
    : QWidget(parent), texts_(texts), onConfirmed_(std::move(onConfirmed)), number_(number) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 8);
  auto* row = new QHBoxLayout;
  row->addWidget(new StyledText(label, theme.textTheme.bodyMedium, 1), 1);
  // The placeholder is for display alone; it is neither put into the editor nor passed to the
  // callback.
  value_ = new StyledText(value.isEmpty() ? placeholder : value, theme.textTheme.bodyMedium.withColor(palette::grey), 1,
                          Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value_, 1);
  auto* edit = new SecondaryIconButton(theme, buttonOptions([this] { expand(); }, {}, HalvexIcons::iconDataFromValue("write")));
  row->addWidget(edit);
  column->addLayout(row);

  editor_ = new QWidget(this);
  auto* editorRow = new QHBoxLayout(editor_);
  editorRow->setContentsMargins(0, 0, 0, 0);
  TextInputFieldOptions options;
  // The Enter key and the ok button both end in confirm(), so the same checks apply to both.
  options.onFieldSubmitted = [this](const QString&) { confirm(); };
  options.fieldOnly = true;
  if (number_) {
    // Digits alone are let through, so no sign or decimal point reaches confirm(), which has no
    // message for them.
    options.inputFormatters.push_back(allowListFormatter(QStringLiteral("[0-9]")));
    // The length comes from the digits of the maximum. A maximum of 24 allows two characters, so
    // 99 can still be typed and has to be refused in confirm().
    options.maxLength = static_cast<int>(QString::number(number_->maximum).size());
  }
  field_ = new TextInputField(theme, options, editor_);
  editorRow->addWidget(field_, 1);
  editorRow->addWidget(
      new SecondaryIconButton(theme, buttonOptions([this] { confirm(); }, {}, HalvexIcons::iconDataFromValue("ok"))));
  column->addWidget(editor_);
  editor_->hide();
}

// The field opens without the current value in it; what is typed replaces that value as a whole.
void EditableValueRow::expand() {
  editor_->show();
  field_->lineEdit()->setFocus();
}

// Returns true when the input was accepted. Numbers must lie between 1 and the maximum; on refusal
// the editor stays open with the error and the typed text. Free text is not checked, so an empty
// text is passed on and can clear the value.
bool EditableValueRow::confirm() {
  const QString entered = field_->text();
  if (number_) {
    if (entered.isEmpty()) {
      field_->setErrorText(qtext(texts_.emptyValue()));
      return false;
    }
    // toLongLong() returns 0 for text it cannot convert, which then ends in the check for zero
    // below. With a maximum of 24, "24" passes, "25" is too large and "0" too small.
    const long long n = entered.toLongLong();
    if (n > number_->maximum) {
      field_->setErrorText(qtext(texts_.valueTooLarge(number_->maximum)));
      return false;
    }
    if (n == 0) {
      field_->setErrorText(qtext(texts_.valueTooSmall(1)));
      return false;
    }
  }
  field_->setErrorText(std::nullopt);
  // The field is emptied for the next opening; entered is a separate copy and still holds the text
  // for the callback.
  field_->setText({});
  editor_->hide();
  // Called last, when the editor is already closed, so the callback finds the row in its resting
  // state. value_ is not changed here; the new value appears when the owner builds the row again.
  if (onConfirmed_) onConfirmed_(entered);
  return true;
}

QWidget* noFilePlaceholder(const Theme& theme, const QString& text, int height, QWidget* parent) {
  auto* box = new QWidget(parent);
  // The height has a floor of 120 to leave room for the icon and the text: 80 becomes 120, while
  // 300 stays 300.
  box->setFixedHeight(std::max(height, 120));
  auto* column = new QVBoxLayout(box);
  column->addStretch();
  auto* icon = new HalvexIcon(*HalvexIcons::iconDataFromValue("report"), 64, palette::grey);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(new StyledText(text, theme.textTheme.bodyLarge.withColor(palette::grey), 2, Qt::AlignCenter));
  column->addStretch();
  return box;
}

namespace {
// Labels count from 1 and indexes from 0: with count 3 and selected 2 the items are "1", "2", "3"
// with indexes 0, 1, 2, and "2" is marked. A count of 0 gives an empty list.
std::vector<OptionsListItem> numberedItems(int count, int selected) {
  std::vector<OptionsListItem> items;
  for (int i = 1; i <= count; ++i) items.push_back({QString::number(i), i == selected, i - 1});
  return items;
}
}  // namespace

// Appends the rows to a layout that the caller owns. The callbacks are copied into the widgets, so
// the actions object need not outlive this call, and an action that is not set is skipped.
void addPrintingSettingsRows(QLayout* rows, const Theme& theme, const l10n::AppLocalizations& t,
                             const manufacturing::PrintingSettings& p, const manufacturing::LabelInfo* labels,
                             const PrintingSettingsActions& a) {
  std::vector<OptionsListItem> printers;
  for (size_t i = 0; i < p.printerInfos.size(); ++i)
    printers.push_back({qtext(p.printerInfos[i].name), p.printerInfos[i].name == p.selectedPrinter, static_cast<int>(i)});
  rows->addWidget(thinDivider());
  OptionsListOptions printerOptions;
  // With listPrinters set, the dropdown can ask for the names anew instead of using the list built
  // above. The marked printer is still the one selected when the rows were built.
  if (a.listPrinters)
    printerOptions.itemsOnOpen = [list = a.listPrinters, selected = p.selectedPrinter] {
      std::vector<OptionsListItem> items;
      // items.size() is read before the new item is added, so the indexes run 0, 1, 2 in the order
      // of the names.
      for (const auto& name : list()) items.push_back({qtext(name), name == selected, static_cast<int>(items.size())});
      return items;
    };
  rows->addWidget(new OptionsList(theme, printers, qtext(t.printerSelection()), qtext(p.selectedPrinter),
                                  [f = a.onPrinterSelected](const OptionsListItem& item) {
                                    // The printer is reported by its name, not its index, so it
                                    // does not matter if a fresh list has another order than the
                                    // first one.
                                    if (f) f(item.text.toStdString());
                                  },
                                  std::move(printerOptions)));
  rows->addWidget(thinDivider());
  rows->addWidget(new EditableValueRow(
      theme, t, qtext(t.projectName()), qtext(p.projectName),
      [f = a.onProjectNameChanged](const QString& v) {
        if (f) f(v.toStdString());
      },
      std::nullopt, QStringLiteral("\u2014")));
  rows->addWidget(thinDivider());
  rows->addWidget(new EditableValueRow(
      theme, t, qtext(t.companyName()), qtext(p.companyName),
      [f = a.onCompanyNameChanged](const QString& v) {
        if (f) f(v.toStdString());
      },
      std::nullopt, QStringLiteral("\u2014")));
  rows->addWidget(thinDivider());
  // Without label information both counts are 0: the two position dropdowns get no items, and the
  // number of labels per device is limited to 1.
  const int columns = labels ? labels->columnsPerPage() : 0;
  const int rowsPerPage = labels ? labels->rowsPerPage() : 0;
  // The limit is one full page: 3 columns and 8 rows allow 1 to 24 labels. The lower bound of 1 in
  // the limit keeps the value 1 valid even if a page reports no columns or rows.
  rows->addWidget(new EditableValueRow(
      theme, t, qtext(t.numberOfLabelsPerDevice()), QString::number(p.numberOfLabelsPerDevice),
      [f = a.onNumberOfLabelsPerDeviceChanged](const QString& v) {
        if (f) f(v.toInt());
      },
      EditableValueRow::NumberLimits{labels ? std::max(1, columns * rowsPerPage) : 1}));
  rows->addWidget(thinDivider());
  rows->addWidget(new OptionsList(theme, numberedItems(columns, p.nextPrintableColumnPosition),
                                  qtext(t.nextPrintableColumnPosition()), QString::number(p.nextPrintableColumnPosition),
                                  [f = a.onNextPrintableColumnPositionChanged](const OptionsListItem& item) {
                                    // Turns the zero-based index back into the position shown:
                                    // item "3" has index 2 and is reported as 3.
                                    if (f) f(item.index + 1);
                                  }));
  rows->addWidget(thinDivider());
  // Built like the column dropdown above, but counted over the rows of a page.
  rows->addWidget(new OptionsList(theme, numberedItems(rowsPerPage, p.nextPrintableRowPosition),
                                  qtext(t.nextPrintableRowPosition()), QString::number(p.nextPrintableRowPosition),
                                  [f = a.onNextPrintableRowPositionChanged](const OptionsListItem& item) {
                                    if (f) f(item.index + 1);
                                  }));
}

}  // namespace halvex::ui
