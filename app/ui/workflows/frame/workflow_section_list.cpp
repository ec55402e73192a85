/*
 * Shows a workflow's parameters as a column of rows, with an options list for a parameter that has
 * options and a text field for the rest. Callers ask sectionListFactory for a maker, which is the
 * registered one or a default that builds WorkflowSectionList. The constructor makes the rows at
 * once from the request, and edits leave through the request's onValueChanged. A parameter whose
 * value differs from its reference gets a dot before its title.
 */
#include "ui/workflows/frame/workflow_section_list.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"

namespace halvex::ui::workflows {

namespace {
SectionListFactory& registered() {
  static SectionListFactory factory;
  return factory;
}

// Matches by name, and the first match decides. A parameter without a reference counts as
// unchanged.
bool differs(const DisplayParameterUiModel& model, const std::vector<DisplayParameterUiModel>& reference) {
  for (const auto& other : reference)
    if (other.displayParameter.name == model.displayParameter.name) return !(other.value == model.value);
  return false;
}
}  // namespace

// Returned by value, so a caller keeps the maker it got even if another is registered later.
// Registering an empty function brings the default back.
SectionListFactory sectionListFactory() {
  if (registered()) return registered();
  return [](const ui_library::Theme& theme, const l10n::AppLocalizations& texts, SectionListRequest request) -> QWidget* {
    return new WorkflowSectionList(theme, texts, std::move(request));
  };
}

void setSectionListFactory(SectionListFactory factory) { registered() = std::move(factory); }

WorkflowSectionList::WorkflowSectionList(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                         SectionListRequest request, QWidget* parent)
    : QWidget(parent) {
  setObjectName("workflowSectionList");
  auto* column = new QVBoxLayout(this);
  // Copied into the rows' handlers, since `request` is gone once the constructor ends.
  const auto onChanged = request.onValueChanged;
  for (const auto& section : request.sections) {
    if (section.parameters.empty()) continue;
    if (section.title)
      column->addWidget(new ui_library::StyledText(qtext(translate(*section.title, texts)), theme.textTheme.titleSmall, 1));
    for (const auto& model : section.parameters) {
      if (!model.isVisible) continue;
      QString title = model.displayTitle ? qtext(translate(*model.displayTitle, texts)) : qtext(model.displayParameter.name);
      const bool changed = differs(model, request.referenceParameters);
      if (changed) title = QString::fromUtf8("\u25CF ") + title;
      const auto parameter = model.displayParameter;
      // One false flag of the three is enough to lock the row.
      const bool editable = request.editable && model.editable && model.isEnabled;
      if (!model.options.empty()) {
        // A labelled option is matched as itself (its label is not its text); none matching selects none.
        const auto* selected = std::get_if<TranslatedString>(&model.value);
        const auto shown = textForm(model.value);
        std::vector<ui_library::OptionsListItem> items;
        ui_library::OptionsListOptions look;
        look.isValueUpdated = changed;
        QString value;
        for (size_t i = 0; i < model.options.size(); ++i) {
          // The index is the option's place in model.options and is what a choice reports: picking
          // the third option sends 2.0, not its text.
          ui_library::OptionsListItem item{qtext(translate(model.options[i], texts)), false, static_cast<int>(i)};
          if (selected ? model.options[i] == *selected : item.text.toStdString() == shown) {
            item.isSelected = true;
            look.selectedOption = item;
            value = item.text;
          }
          items.push_back(item);
        }
        auto* list = new ui_library::OptionsList(
            theme, std::move(items), title, value,
            [onChanged, parameter, editable](const ui_library::OptionsListItem& chosen) {
              if (onChanged && editable) onChanged(parameter, ParameterValue(static_cast<double>(chosen.index)));
            },
            look);
        list->setEnabled(editable);
        list->setObjectName(qtext(parameter.name));
        column->addWidget(list);
      } else {
        ui_library::TextInputFieldOptions options;
        options.label = title;
        options.initialValue = qtext(textForm(model.value));
        auto* input = new ui_library::TextInputField(theme, options);
        auto* field = input->lineEdit();
        field->setReadOnly(!editable);
        const bool isNumber = model.kind == WidgetType::number;
        // With `field` as the context the connection ends with it, so the captured pointer is
        // valid whenever this runs.
        QObject::connect(field, &QLineEdit::editingFinished, field, [onChanged, parameter, field, isNumber] {
          // editingFinished comes on Return and again when the focus leaves. Typing sets the
          // modified flag and the next line clears it, so one edit is reported once and leaving an
          // untouched field reports nothing.
          if (!onChanged || field->isReadOnly() || !field->isModified()) return;
          field->setModified(false);
          if (isNumber) {
            bool ok = false;
            const double number = field->text().toDouble(&ok);
            // Text that is not a number, such as "12a" or an empty field, is not reported and
            // stays in the field.
            if (ok) onChanged(parameter, ParameterValue(number));
          } else {
            onChanged(parameter, ParameterValue(field->text().toStdString()));
          }
        });
        field->setObjectName(qtext(parameter.name));
        // Indented as the option lists' rows are, so titles and values line up.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(input);
        column->addLayout(row);
      }
    }
  }
  column->addStretch();
}

}  // namespace halvex::ui::workflows
